// The temporary files of atomic writes (slots, the persistent globals, the
// settings, written pictures, the shipped game's data files) that a process
// killed part-way through a write leaves behind.
#pragma once

// Removes those of processes that are no longer alive from the runtime tree:
// the current directory and the folders below it (the app folders and their
// subfolders, the shipped game's folder whichever app runs), not following
// links out of it and leaving out plugin/.  The number of files removed.
int removeorphanedwrites();
