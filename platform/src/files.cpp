// Files, directory scans and the current directory over POSIX, with the
// system's CP932 backslash paths turned into host paths at every call.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/strings.h"
#include "files_internal.h"
#include "strings_internal.h"

namespace plat {

// ---------------------------------------------------------------- paths

namespace {

// stat follows links, so a dangling link counts as missing, as does a path that cannot be reached.
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name with ASCII letters folded; the
// byte-wise smallest when several do, so the choice is the same everywhere.
bool findfolded(const std::string& folder, const std::string& name, std::string& found) {
    // An unreadable or missing folder counts as having no match. found is written only when a
    // match turns up.
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    // Only ASCII letters are folded; other characters have to agree byte for byte.
    std::string want = asciilower(name);
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (asciilower(n) == want && (!any || n < found)) {
            found = n;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

}  // namespace

// Resolves a UTF-8 path with '/' separators (the second and third steps of
// the path rules).
static std::string resolveutf8(std::string u) {
    // Walks the path one component at a time and corrects the case of those that do not exist as
    // spelled. With a folder "data" on disk, "Data/new.txt" becomes "data/new.txt" even if the
    // file is not there yet.
    if (u.empty()) return ".";
    // A path that exists as spelled is taken unchanged, which saves the folder scans and lets the
    // exact spelling win over a folded one.
    if (exists(u)) return u;
    bool absolute = u[0] == '/';
    bool trailing = u.size() > 1 && u.back() == '/';
    std::string out = absolute ? "/" : "";
    bool searching = true;  // once a component is missing, the rest cannot exist
    size_t pos = absolute ? 1 : 0;
    // The last component sets pos to size + 1, which ends the loop. Empty components from doubled
    // slashes, and ".", are dropped.
    while (pos <= u.size()) {
        size_t end = u.find('/', pos);
        if (end == std::string::npos) end = u.size();
        std::string comp = u.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty() || comp == ".") continue;
        std::string folder = out;
        std::string candidate = out + (out.empty() || out.back() == '/' ? "" : "/") + comp;
        // ".." is passed on as it is and left to the host to resolve. A component that exists as
        // spelled is not searched for.
        if (searching && comp != ".." && !exists(candidate)) {
            std::string found;
            if (findfolded(folder.empty() ? "." : folder, comp, found)) {
                candidate = out + (out.empty() || out.back() == '/' ? "" : "/") + found;
            } else {
                // The remaining components are appended as spelled, so a new file can still be
                // created under the folders already resolved.
                searching = false;
            }
        }
        out = candidate;
    }
    if (out.empty()) out.assign(1, '.');
    // The walk loses a final slash, so it is put back. atomicwriter::open relies on it to refuse a
    // folder path.
    if (trailing && out.back() != '/') out += '/';
    return out;
}

// The conversion must come first: in CP932 the backslash byte can also be the second byte of a
// character, and replacing it there would destroy the character. In UTF-8 it is only ever a
// backslash.
static std::string toutf8path(std::string_view path) {
    std::string u = cp932toutf8(path);
    std::replace(u.begin(), u.end(), '\\', '/');
    return u;
}

// The result is never empty, since an empty path becomes ".", and it need not exist.
std::string hostpath(std::string_view path) { return resolveutf8(toutf8path(path)); }

// Gives an empty string when the path does not exist. realpath allocates the result, so it is
// freed here after copying.
std::string realhostpath(std::string_view path) {
    char* real = ::realpath(hostpath(path).c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

// ---------------------------------------------------------------- file

struct file::impl {
    FILE* fp = nullptr;
    // When set, CR LF in the file is LF to the caller; otherwise bytes pass unchanged.
    bool text = false;
    // Stays set once an operation has failed, so closefile and atomicwriter::commit can report an
    // error the caller overlooked.
    bool failed = false;
};

// Takes ownership of p, which must not be null.
file::file(impl* p) : p_(p) {}

file::~file() {
    // closefile and commit close the stream themselves and set fp to null, which keeps it from
    // being closed twice.
    if (p_->fp) std::fclose(p_->fp);
    delete p_;
}

// Text is translated in place: bytes are read into the caller's buffer, then moved down over the
// CRs that are dropped.
size_t file::read(void* buffer, size_t n) {
    FILE* fp = p_->fp;
    char* out = static_cast<char*>(buffer);
    if (!p_->text) return std::fread(out, 1, n, fp);
    size_t got = 0;
    // Dropped CRs leave room, so reading goes on until the buffer is full. A short count therefore
    // means end of file or an error. With n 4, the bytes "a CR LF b" shrink to three and one more
    // byte is fetched.
    while (got < n) {
        size_t r = std::fread(out + got, 1, n - got, fp);
        if (r == 0) break;
        size_t w = got, end = got + r;
        for (size_t i = got; i < end; i++) {
            char c = out[i];
            if (c == '\r') {
                if (i + 1 < end) {
                    if (out[i + 1] == '\n') continue;  // the LF follows and is kept
                } else {
                    // The CR is the last byte read, so the next one is fetched to decide. An LF
                    // takes the CR's place; anything else is pushed back and the lone CR is kept.
                    int next = std::getc(fp);
                    if (next == '\n') {
                        out[w++] = '\n';
                        continue;
                    }
                    if (next != EOF) std::ungetc(next, fp);
                }
            }
            out[w++] = c;
        }
        got = w;
    }
    if (std::ferror(fp)) p_->failed = true;
    return got;
}

// Returns 1 only when everything was accepted. The count given back is in the caller's bytes, not
// in the translated ones.
int file::write(const void* buffer, size_t n, size_t* written) {
    const char* in = static_cast<const char*>(buffer);
    FILE* fp = p_->fp;
    size_t accepted;
    if (!p_->text) {
        accepted = n ? std::fwrite(in, 1, n, fp) : 0;
    } else {
        std::string conv;
        conv.reserve(n + n / 8 + 2);
        for (size_t i = 0; i < n; i++) {
            // Each LF gains a CR whatever byte comes before it.
            if (in[i] == '\n') conv += '\r';
            conv += in[i];
        }
        size_t out = conv.empty() ? 0 : std::fwrite(conv.data(), 1, conv.size(), fp);
        if (out == conv.size()) {
            accepted = n;
        } else {
            // Count the caller's bytes whose translation went out whole.
            accepted = 0;
            // For "a LF b" the file gets four bytes. If only two of them went out, 'a' uses one
            // and the LF would need three, so one byte is reported.
            for (size_t i = 0, used = 0; i < n; i++) {
                used += in[i] == '\n' ? 2 : 1;
                if (used > out) break;
                accepted++;
            }
        }
    }
    if (written) *written = accepted;
    // An error left on the stream by an earlier call also makes this one fail.
    if (accepted != n || std::ferror(fp)) {
        p_->failed = true;
        return 0;
    }
    return 1;
}

// Keeps the LF at the end of the line. A line longer than max is continued by the next call.
// Returns 0 when nothing was read, at the end of the file or with max 0.
int file::gets(std::string& line, size_t max) {
    line.clear();
    FILE* fp = p_->fp;
    while (line.size() < max) {
        int c = std::getc(fp);
        if (c == EOF) break;
        // Only CR LF is joined into one LF; a lone CR stays in the line.
        if (c == '\r' && p_->text) {
            int next = std::getc(fp);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, fp);
        }
        line += char(c);
        if (c == '\n') break;
    }
    if (std::ferror(fp)) p_->failed = true;
    return line.empty() ? 0 : 1;
}

// A whence other than 1 or 2 counts from the start. Offsets are bytes of the file itself, so in
// text mode they include the CRs that read leaves out.
int file::seek(int64_t offset, int whence) {
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return ::fseeko(p_->fp, off_t(offset), w) == 0 ? 1 : 0;
}

int64_t file::tell() { return int64_t(::ftello(p_->fp)); }

// Buffered writes are flushed first, since fstat sees only what has reached the system. Returns -1
// when the size cannot be had.
int64_t file::size() {
    if (std::fflush(p_->fp) != 0) p_->failed = true;
    struct stat st;
    if (::fstat(::fileno(p_->fp), &st) != 0) return -1;
    return int64_t(st.st_size);
}

// Turns true only after a read has run into the end, not on merely reaching it.
bool file::eof() const { return std::feof(p_->fp) != 0; }

bool file::failed() const { return p_->failed || std::ferror(p_->fp) != 0; }

int file::flush() {
    if (std::fflush(p_->fp) != 0) {
        p_->failed = true;
        return 0;
    }
    return 1;
}

// Makes file handles for the opening functions below.
struct fileopener {
    static file* make(file::impl* p) { return new file(p); }
};

namespace {

// Opens host for fopen's mode kind ('r', 'w', 'a') without blocking (a pipe
// without a writer, or a device, would otherwise hold the caller in open
// for ever) and keeps it only when it is a regular file; the descriptor is
// then made blocking again.  -1 when it cannot be opened or is not a
// regular file.  "w" truncates only after the type is known.
int openregular(const std::string& host, char kind, bool plus, int extra = 0) {
    int access = plus ? O_RDWR : kind == 'r' ? O_RDONLY : O_WRONLY;
    int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra;
    if (kind != 'r') flags |= O_CREAT;
    if (kind == 'a') flags |= O_APPEND;
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        ok = false;
    }
    if (ok && kind == 'w') ok = ::ftruncate(fd, 0) == 0;
    if (ok) {
        int fl = ::fcntl(fd, F_GETFL);
        ok = fl >= 0 && ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
    }
    if (!ok) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

file* adopt(int fd, char kind, bool plus, bool text) {
    std::string m(1, kind);
    if (plus) m += '+';
    m += 'b';  // no translation by the C library
    FILE* fp = ::fdopen(fd, m.c_str());
    if (!fp) {
        ::close(fd);
        return nullptr;
    }
    auto* p = new file::impl;
    p->fp = fp;
    p->text = text;
    return fileopener::make(p);
}

}  // namespace

file* openfile(std::string_view path, std::string_view mode) {
    char kind = 0;
    bool plus = false, binary = false;
    for (char c : mode) {
        if ((c == 'r' || c == 'w' || c == 'a') && !kind) kind = c;
        else if (c == '+') plus = true;
        else if (c == 'b') binary = true;
        else if (c == 't') binary = false;
    }
    if (!kind) return nullptr;
    int fd = openregular(hostpath(path), kind, plus);
    return fd < 0 ? nullptr : adopt(fd, kind, plus, !binary);
}

// Returns 1 only if no operation on the file failed during its life and the last flush and the
// close went well. A null file gives 0.
int closefile(file* f) {
    if (!f) return 0;
    bool ok = !f->failed() && std::fflush(f->p_->fp) == 0;
    // fclose stands first so that it runs even when ok is already false.
    ok = std::fclose(f->p_->fp) == 0 && ok;
    f->p_->fp = nullptr;
    delete f;
    return ok ? 1 : 0;
}

// The count is cleared before anything else, so it is defined for a null file too.
int writefile(file* f, const void* buffer, uint32_t n, uint32_t* done) {
    if (done) *done = 0;
    if (!f) return 0;
    size_t w = 0;
    int r = f->write(buffer, n, &w);
    if (done) *done = uint32_t(w);
    return r;
}

// Reaching the end is not a failure: the call returns 1 with a count of 0. An earlier error on the
// file, though, makes it return 0.
int readfile(file* f, void* buffer, uint32_t n, uint32_t* done) {
    if (done) *done = 0;
    if (!f) return 0;
    size_t r = f->read(buffer, n);
    if (done) *done = uint32_t(r);
    return f->failed() ? 0 : 1;
}

namespace {

// The rest of an open file into out, refused (0, out empty) when it holds
// more than limit bytes.
int readrest(file* f, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    int64_t size = f->size();
    if (size > 0 && uint64_t(size) > limit) return 0;
    if (size > 0) out.reserve(size_t(size));
    uint8_t chunk[65536];
    for (;;) {
        size_t room = limit - out.size();
        // One byte past the limit tells a file that is longer.
        size_t want = room < sizeof chunk ? room + 1 : sizeof chunk;
        size_t r = f->read(chunk, want);
        if (r > room) {
            out.clear();
            return 0;
        }
        out.insert(out.end(), chunk, chunk + r);
        if (r < want) break;
    }
    return f->failed() ? 0 : 1;
}

}  // namespace

int readall(std::string_view path, std::vector<uint8_t>& out) {
    out.clear();
    fileptr f(openfile(path, "rb"));
    return f ? readrest(f.get(), out, SIZE_MAX) : 0;
}

// ---------------------------------------------------------------- named files

bool insideruntimetree(const std::string& real) {
    char* root = ::realpath(".", nullptr);
    if (!root) return false;
    std::string tree = root;
    std::free(root);
    if (tree == "/") return !real.empty() && real[0] == '/';
    return real.size() > tree.size() && real.compare(0, tree.size(), tree) == 0 && real[tree.size()] == '/';
}

int opennamedhost(const std::string& host, std::string* realpath) {
    char* resolved = ::realpath(host.c_str(), nullptr);
    if (!resolved) return -1;
    std::string real = resolved;
    std::free(resolved);
    if (realpath) *realpath = real;
    if (!insideruntimetree(real)) {
        errno = EACCES;
        return -1;
    }
    // The real path has no links left; one made there since is not followed.
    return openregular(real, 'r', false, O_NOFOLLOW);
}

std::string namedrealpath(std::string_view path) {
    std::string real;
    int fd = opennamedhost(hostpath(path), &real);
    if (fd < 0) return {};
    ::close(fd);
    return real;
}

file* opennamed(std::string_view path, bool text) {
    int fd = opennamedhost(hostpath(path));
    return fd < 0 ? nullptr : adopt(fd, 'r', false, text);
}

int readnamed(std::string_view path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    fileptr f(opennamed(path));
    return f ? readrest(f.get(), out, limit) : 0;
}

// ---------------------------------------------------------------- atomicwriter

namespace {

// The temporary file of an atomicwriter for target base name base:
// ".<base>.<pid>.<serial><4 hex digits>.tmp".  The process id tells, after a
// crash, whether the writer is still alive.
std::string tempname(const std::string& base, int pid, unsigned serial, unsigned salt) {
    // Base "save.dat", process 1234, serial 0 and salt 0xaf give ".save.dat.1234.000af.tmp". The
    // salt must fit 16 bits to stay at four digits.
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%u%04x.tmp", pid, serial, salt);
    return "." + base + suffix;
}

// Accepts lower-case hex only, as tempname prints it. An empty string is refused.
bool alldigits(std::string_view s, bool hex) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The writer's process id when name is a temporary file name as tempname
// makes them, else 0.
int temppid(std::string_view name) {
    // Taken apart from the right, because the base name may contain dots:
    // ".save.dat.1234.000af.tmp" gives the tag "000af", then the process id "1234".
    const std::string_view ending = ".tmp";
    if (name.size() < 2 || name[0] != '.' || name.size() <= ending.size() ||
        name.substr(name.size() - ending.size()) != ending)
        return 0;
    name.remove_suffix(ending.size());
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    std::string_view tag = name.substr(dot + 1);
    name = name.substr(0, dot);
    dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 2) return 0;  // "." and a base of at least one byte
    std::string_view pid = name.substr(dot + 1);
    // The tag has at least one serial digit and four salt digits. Nine digits of process id at
    // most keep atoi within an int.
    if (tag.size() < 5 || !alldigits(tag, true) || !alldigits(pid, false) || pid.size() > 9) return 0;
    return std::atoi(std::string(pid).c_str());
}

// Signal 0 only tests for the process. A refusal for lack of permission still means that it
// exists, so ESRCH alone counts as gone.
bool processalive(int pid) { return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

// Returns how many files were removed; a folder that cannot be opened gives 0.
int removeorphanedtemps(std::string_view folder) {
    std::string host = hostpath(folder);
    DIR* d = ::opendir(host.c_str());
    if (!d) return 0;
    int dfd = ::dirfd(d);
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        int pid = temppid(e->d_name);
        // This process's own files may belong to writers still open. A process id that has since
        // been reused also keeps its file for now.
        if (pid <= 0 || pid == int(::getpid()) || processalive(pid)) continue;
        struct stat st;
        // Links are not followed, so a link bearing such a name is left alone, as is a folder.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

atomicwriter::~atomicwriter() { discard(); }

// Discards any unfinished write first. The target itself is not touched until commit.
int atomicwriter::open(std::string_view path) {
    discard();
    target_ = hostpath(path);
    // A path ending in a slash names a folder, which cannot be replaced by a file.
    if (target_.empty() || target_.back() == '/') return 0;
    size_t slash = target_.rfind('/');
    // The temporary file lies in the target's own folder, because rename works only within one
    // file system.
    std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Shared by all writers of the process and atomic, so two threads do not draw the same number
    // close together.
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 16; attempt++) {
        std::string temp = folder + tempname(base, int(::getpid()), serial.fetch_add(1), unsigned(rd() & 0xFFFF));
        // Created like any new file (mode 0666 less the umask), never over an
        // existing one.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name already taken is worth another try; other errors would come back.
            if (errno == EEXIST) continue;
            return 0;
        }
        FILE* fp = ::fdopen(fd, "wb");
        if (!fp) {
            ::close(fd);
            ::unlink(temp.c_str());
            return 0;
        }
        // text stays false, so the bytes are written exactly as given.
        auto* p = new file::impl;
        p->fp = fp;
        f_ = new file(p);
        temp_ = temp;
        return 1;
    }
    return 0;
}

// Returns 0 with no file open. A failed write is remembered by the file, and commit then refuses.
int atomicwriter::write(const void* buffer, size_t n) { return f_ ? f_->write(buffer, n) : 0; }

// The order matters: data is flushed and synced to disk before the rename, since otherwise a crash
// could leave the target's name on incomplete contents.
int atomicwriter::commit() {
    if (!f_) return 0;
    FILE* fp = f_->p_->fp;
    bool ok = !f_->failed() && std::fflush(fp) == 0 && ::fsync(::fileno(fp)) == 0;
    ok = std::fclose(fp) == 0 && ok;
    f_->p_->fp = nullptr;
    delete f_;
    f_ = nullptr;
    // rename replaces an existing target in one step, so a reader finds either the old file or the
    // new one. On failure the old target stays as it was.
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return 0;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    size_t slash = target_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Forgotten so that the discard in the destructor or the next open has nothing to remove.
    temp_.clear();
    return 1;
}

// Closes and deletes an unfinished temporary file. With nothing open it does nothing, so it can be
// called repeatedly.
void atomicwriter::discard() {
    if (f_) {
        std::fclose(f_->p_->fp);
        f_->p_->fp = nullptr;
        delete f_;
        f_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

// ---------------------------------------------------------------- scans

namespace {

char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// star remembers the last '*' and mark the place in s up to which it reaches. For "a*c" against
// "abcc", the first 'c' matches too early; the star is then stretched to cover "bc" and the last
// 'c' completes the match.
bool wildmatch(const std::u32string& p, const std::u32string& s) {
    size_t pi = 0, si = 0, star = std::u32string::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && fold(p[pi]) == fold(s[si])))) {
            pi++;
            si++;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = si;
        } else if (star != std::u32string::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. Earlier stars need no second try.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') pi++;
    // Stars left at the pattern's end match nothing, so "abc*" accepts "abc".
    return pi == p.size();
}

// What cannot be decoded becomes U+FFFD, so such a name can still be matched by '?' or '*'.
std::u32string decodeutf8(std::string_view s) {
    std::u32string out;
    for (size_t pos = 0, n = 0; pos < s.size(); pos += n) {
        char32_t c = utf8at(s, pos, &n);
        out += c == char32_t(-1) ? char32_t(0xFFFD) : c;
    }
    return out;
}

// Only this exact pattern is changed; "a*.*" still asks for a dot.
std::u32string normalisepattern(std::u32string p) {
    // "*.*" means every name, also those without a dot.
    if (p == U"*.*") p.assign(1, U'*');
    return p;
}

}  // namespace

// Compares decoded characters, so '?' takes a whole double-byte character and a second byte that
// looks like a letter is not case-folded.
bool matchpattern(std::string_view pattern, std::string_view name) {
    return wildmatch(normalisepattern(cp932decode(pattern)), cp932decode(name));
}

int scandirectory(std::string_view pattern, std::vector<std::string>& names, scankind kind) {
    names.clear();
    std::string u = toutf8path(pattern);
    size_t slash = u.rfind('/');
    // "data\*.bmp" splits into folder "data" and pattern "*.bmp". Only the last component can hold
    // wildcards; the folder is resolved like any other path.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : u.substr(0, slash);
    std::u32string pat = normalisepattern(decodeutf8(slash == std::string::npos ? u : u.substr(slash + 1)));
    // A pattern ending in a separator matches nothing, which is not an error.
    if (pat.empty()) return 1;
    folder = resolveutf8(folder);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 1;  // no folder: nothing matches
    int dfd = ::dirfd(d);
    int result = 1;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // must be cleared before each call.
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) result = 0;
            break;
        }
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (!wildmatch(pat, decodeutf8(n))) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;  // dangling link or vanished
        bool isfile = S_ISREG(st.st_mode), isdir = S_ISDIR(st.st_mode);
        // With neither of the two named kinds, files and folders are both accepted, but not
        // devices, pipes or sockets. Links count as what they point to.
        if (kind == scankind::files ? !isfile : kind == scankind::directories ? !isdir : !(isfile || isdir))
            continue;
        std::string cp;
        if (!utf8tocp932(n, cp)) continue;  // a name the system could not address
        names.push_back(std::move(cp));
    }
    ::closedir(d);
    // readdir gives no fixed order, so names are sorted by their CP932 bytes. After a read error
    // the names found so far are kept, though 0 is returned.
    std::sort(names.begin(), names.end());
    return result;
}

// ---------------------------------------------------------------- folders

std::string getcurrentdirectory() {
    std::vector<char> buf(4096);
    // The buffer doubles while the path does not fit, up to 2 MiB. Any other error gives an empty
    // string.
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    std::string cp = utf8tocp932(buf.data());
    // '/' is never a trail byte, so this touches separators only.
    std::replace(cp.begin(), cp.end(), '/', '\\');
    // The root stays a single backslash; otherwise no separator is left at the end.
    if (cp.size() > 1 && cp.back() == '\\') cp.pop_back();
    return cp;
}

// Changes the directory for the whole process, so relative paths used by other threads are
// affected too.
int setcurrentdirectory(std::string_view path) { return ::chdir(hostpath(path).c_str()) == 0 ? 1 : 0; }

bool fileexists(std::string_view path) {
    struct stat st;
    return ::stat(hostpath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryexists(std::string_view path) {
    struct stat st;
    return ::stat(hostpath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat looks at the entry itself: a link is removed rather than its target, even when it dangles.
// Folders are refused.
int deletefile(std::string_view path) {
    std::string host = hostpath(path);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return ::unlink(host.c_str()) == 0 ? 1 : 0;
}

// A folder that already exists counts as success, but a file of that name does not. Parent folders
// are not created.
int createdirectory(std::string_view path) {
    std::string host = hostpath(path);
    if (::mkdir(host.c_str(), 0777) == 0) return 1;
    struct stat st;
    // errno is tested before stat runs, because stat may overwrite it.
    return errno == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace plat
