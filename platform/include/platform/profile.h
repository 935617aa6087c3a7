// Ini files ("profiles"): the reader and writer behind the system's profile
// calls, with their rules:
//
// - a file that is missing or cannot be read has no keys;
// - lines end at LF (a CR before it is dropped) and are trimmed; "[name]"
//   starts a section, "key=value" is an entry (both sides trimmed), a line
//   starting with ';' is a comment, lines before the first section belong to
//   none;
// - section and key names compare with ASCII letters folded, walking CP932
//   double-byte characters whole (a trail byte is never folded); the first
//   matching section, and in it the first matching key, wins;
// - writes change only what they must: an existing entry's line is replaced
//   in place (keeping the key's spelling and the line's ending), a new key
//   goes after the last entry of its section, a new section at the end of
//   the file; new lines end CR LF, every other byte stays as it was.  The
//   file is replaced atomically (temporary file and rename), so an
//   interrupted or failed write leaves the old file whole.
//
// Paths are CP932 system paths (backslashes, relative to the current
// directory or absolute), as for every file call.  Parsed files are cached by
// path and checked against the file's inode, size and modification time at
// every call, so loops over many keys do not re-read the file and edits made
// by others between calls are still seen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include "platform/api.h"

namespace plat {

// The value of key in section, with one pair of matching quotes ("..." or
// '...') dropped, or def when the key is missing.  At most size - 1 bytes
// are copied into out and terminated, never half a double-byte character.
// Returns the bytes copied (without the terminator); size 0 copies nothing.
PLAT_API size_t getprivateprofilestring(std::string_view section, std::string_view key, std::string_view def,
                                        char* out, size_t size, std::string_view path);
// The same as a string of at most maxbytes bytes.
PLAT_API std::string getprivateprofilestring(std::string_view section, std::string_view key, std::string_view def,
                                             std::string_view path, size_t maxbytes = SIZE_MAX);

// The value of key read as an integer: def when the key is missing or its
// value (quotes dropped) is empty; otherwise an optional sign, then "0x"
// and hexadecimal digits or decimal digits, up to the first other character
// ("55zz" reads 55, "abc" 0), wrapping in 32 bits.
PLAT_API int getprivateprofileint(std::string_view section, std::string_view key, int def, std::string_view path);

// Sets key in section to value and replaces the file.  1 on success; 0 when
// the file cannot be read or written (a missing folder, say), and then the
// file is as it was.
PLAT_API int writeprivateprofilestring(std::string_view section, std::string_view key, std::string_view value,
                                       std::string_view path);

// Several keys set as one replacement of the file: all of them or none.
struct profilewrite {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};
PLAT_API int writeprivateprofilestrings(std::span<const profilewrite> writes, std::string_view path);

// Forgets every parsed file (tests that change files behind the cache's back
// in ways its checks cannot see, such as restoring an old modification time).
PLAT_API void flushprofilecache();

}  // namespace plat
