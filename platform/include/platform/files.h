// Files, directory scans and the current directory.
//
// Every path the system hands over is a CP932 string with backslashes,
// relative to the current directory or absolute.  A path becomes a host path
// in three steps: the CP932 bytes are decoded to UTF-8 first (so the trail
// byte 0x5C of a character such as "ソ" is never a separator), then '\' turns
// into '/', then, when the exact name does not exist, every component is
// matched against its directory's listing with ASCII letters folded
// (apps written for Windows mix letter case freely).  Characters beyond ASCII
// are compared exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"

namespace plat {

// The host (UTF-8) path for a system path.  Components that exist are
// matched case-insensitively when the exact name does not exist; the rest is
// taken as written.  An empty path gives ".".
PLAT_API std::string hostpath(std::string_view path);

// The real path of an existing file or folder as a host path: absolute,
// with every symbolic link, "." and ".." resolved.  Empty when it does not
// exist.
PLAT_API std::string realhostpath(std::string_view path);

// An open file.  Modes as fopen takes them: "r", "w", "a", each optionally
// with "+", and "b" (binary) or "t" (text).  As on Windows, a mode without
// "b" is text mode: CR LF reads as LF, LF writes as CR LF.  A file created
// by "w" or "a" whose name matches an existing file case-insensitively
// writes to that existing file.
//
// The handle is what save code receives as "the open file": write() has the
// semantics of WriteFile (success flag, bytes written counted).  Any failed
// write is remembered (failed()), so a caller that ignored one result still
// learns of it before it trusts the file.
class PLAT_API file {
public:
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Reads up to n bytes (after CR LF translation in text mode); returns the
    // bytes delivered, less than n only at the end of the file or on error.
    size_t read(void* buffer, size_t n);
    // Writes n bytes (LF written as CR LF in text mode).  Returns 1 when all
    // were written; *written gets the caller's bytes accepted.
    int write(const void* buffer, size_t n, size_t* written = nullptr);
    int write(std::span<const uint8_t> bytes) { return write(bytes.data(), bytes.size()); }
    // Reads one line like fgets: up to and including '\n', at most max bytes.
    // Returns 0 at the end of the file when nothing was read.
    int gets(std::string& line, size_t max = 65536);
    // whence 0: from the start, 1: from the current position, 2: from the end.
    int seek(int64_t offset, int whence = 0);
    int64_t tell();
    // Size in bytes of the file on disk (pending writes included); -1 on error.
    int64_t size();
    bool eof() const;
    bool failed() const;
    int flush();

    struct impl;

private:
    explicit file(impl* p);
    impl* p_;
    friend PLAT_API file* openfile(std::string_view path, std::string_view mode);
    friend PLAT_API int closefile(file* f);
    friend class atomicwriter;
    friend struct fileopener;
};

// Opens a file; none when it cannot be opened.  Only regular files open:
// a pipe, a device or a folder is a file that cannot be opened, and opening
// one never waits.
PLAT_API file* openfile(std::string_view path, std::string_view mode);
// Closes it; 1 when every write and the close succeeded.  closefile(nullptr)
// returns 0.
PLAT_API int closefile(file* f);
struct fileclose {
    void operator()(file* f) const { closefile(f); }
};
using fileptr = std::unique_ptr<file, fileclose>;
inline fileptr openfileptr(std::string_view path, std::string_view mode) { return fileptr(openfile(path, mode)); }

// WriteFile / ReadFile forms: 1 on success, *done gets the bytes moved.
PLAT_API int writefile(file* f, const void* buffer, uint32_t n, uint32_t* done);
PLAT_API int readfile(file* f, void* buffer, uint32_t n, uint32_t* done);

// The whole file (binary) into out; 1 on success, 0 when it cannot be read.
PLAT_API int readall(std::string_view path, std::vector<uint8_t>& out);

// Files that scripts and data files name for reading: images, alpha maps,
// animation files, fonts, sounds, music, movies, modules, ini files and the
// game folder's files.  Such a file opens only when it is a regular file
// whose real path (links, "." and ".." resolved) lies inside the runtime
// tree, the current directory: a name may reach another folder under it
// (an app's "..\\other\\x.bmp"), never anything beyond it, nor a pipe, a
// device or a folder.  Anything else is a file that cannot be opened.
// text: text mode, as openfile's "rt".
PLAT_API file* opennamed(std::string_view path, bool text = false);
inline fileptr opennamedptr(std::string_view path, bool text = false) { return fileptr(opennamed(path, text)); }
// The whole named file (binary) into out; 0 when it cannot be opened or
// read, or when it is longer than limit bytes.
PLAT_API int readnamed(std::string_view path, std::vector<uint8_t>& out, size_t limit = SIZE_MAX);
// Text files the system reads whole or line by line without knowing their
// size (animation files, ini files) are a few kilobytes; a longer one is not
// such a file.
inline constexpr size_t maxtextfile = size_t(1) << 20;

// Replaces a file as one step: the bytes go to a temporary file in the same
// folder, which is renamed over the target only by commit() after every
// write succeeded.  An atomicwriter destroyed without a successful commit
// removes its temporary file and leaves the target as it was.
class PLAT_API atomicwriter {
public:
    atomicwriter() = default;
    explicit atomicwriter(std::string_view path) { open(path); }
    ~atomicwriter();
    atomicwriter(const atomicwriter&) = delete;
    atomicwriter& operator=(const atomicwriter&) = delete;

    // Starts the temporary file for path (binary).  1 on success.
    int open(std::string_view path);
    // The open temporary file, to be written through (none when not open).
    file* handle() const { return f_; }
    int write(const void* buffer, size_t n);
    int write(std::span<const uint8_t> bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes, syncs and closes the temporary file, then renames it over the
    // target.  1 on success; on any failure (now or in an earlier write) the
    // target is untouched, the temporary file removed and the result 0.
    int commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    file* f_ = nullptr;
    std::string temp_;    // host path of the temporary file
    std::string target_;  // host path of the target
};

// Removes the temporary files that atomicwriters of processes that are no
// longer alive left in folder (a process killed between open and commit
// leaves one behind).  Only regular files named as an atomicwriter names
// them are looked at; those of a process that still runs stay.  The number
// of files removed.
PLAT_API int removeorphanedtemps(std::string_view folder);

// Directory scans.  pattern is a folder and a name pattern, such as
// "plugin\*.dll" or "apps\*": '*' matches any run of characters, '?' one
// character, ASCII letters compared case-insensitively.  Names come back as
// CP932 without folder, sorted byte-wise; "." and ".." are never reported,
// nor names that have no CP932 form.
enum class scankind { files, directories, all };
// Returns 1 when the scan completed (a folder that does not exist counts as
// one with no matches), 0 when reading the folder failed part-way.
PLAT_API int scandirectory(std::string_view pattern, std::vector<std::string>& names,
                           scankind kind = scankind::files);
// Case-insensitive wildcard match of a CP932 or UTF-8 name.
PLAT_API bool matchpattern(std::string_view pattern, std::string_view name);

// The current directory as a CP932 path with backslashes and no trailing
// backslash (the form GetCurrentDirectoryA gives).
PLAT_API std::string getcurrentdirectory();
PLAT_API int setcurrentdirectory(std::string_view path);

PLAT_API bool fileexists(std::string_view path);       // regular file
PLAT_API bool directoryexists(std::string_view path);
PLAT_API int deletefile(std::string_view path);        // 1 when it was deleted
PLAT_API int createdirectory(std::string_view path);   // 1 when made or already there

}  // namespace plat
