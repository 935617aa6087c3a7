// Ini files: parsing, lookups, in-place edits written atomically, and the
// cache of parsed files.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "files_internal.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace plat {
namespace {

bool isspace_(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One line: [begin, contentend) is its text without the line ending,
// [contentend, end) the ending (LF, CR LF or nothing at the end of the file).
struct linespan {
    size_t begin = 0;
    size_t contentend = 0;
    size_t end = 0;
};

struct entry {
    size_t keyoff = 0, keylen = 0;
    size_t valoff = 0, vallen = 0;
    linespan line;
};

struct section {
    size_t nameoff = 0, namelen = 0;
    linespan header;
    size_t firstentry = 0;  // index into parsed::entries
    size_t entrycount = 0;
};

// 64-bit FNV-1a over a name with ASCII letters folded; a double-byte
// character is hashed as it is (its trail byte may lie in 'A'-'Z').
uint64_t namehash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < s.size();) {
        size_t n = cp932charlen(s, i);
        for (size_t k = 0; k < n; ++k) {
            auto c = static_cast<uint8_t>(s[i + k]);
            if (n == 1 && c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
            h = (h ^ c) * 1099511628211ull;
        }
        i += n;
    }
    return h;
}

struct parsed {
    std::string raw;
    std::vector<section> sections;
    std::vector<entry> entries;
    // First section of each name hash; a collision falls back to a scan.
    std::unordered_map<uint64_t, uint32_t> index;

    std::string_view text(size_t off, size_t len) const { return std::string_view(raw).substr(off, len); }
    std::string_view name(const section& s) const { return text(s.nameoff, s.namelen); }
    std::string_view key(const entry& e) const { return text(e.keyoff, e.keylen); }
    std::string_view value(const entry& e) const { return text(e.valoff, e.vallen); }

    const section* findsection(std::string_view want) const {
        auto it = index.find(namehash(want));
        if (it == index.end()) return nullptr;
        const section& s = sections[it->second];
        if (cp932iequal(name(s), want)) return &s;
        for (const section& t : sections)
            if (cp932iequal(name(t), want)) return &t;
        return nullptr;
    }
    const entry* findkey(const section& s, std::string_view want) const {
        for (size_t i = 0; i < s.entrycount; ++i) {
            const entry& e = entries[s.firstentry + i];
            if (cp932iequal(key(e), want)) return &e;
        }
        return nullptr;
    }
    const entry* find(std::string_view sec, std::string_view k) const {
        const section* s = findsection(sec);
        return s ? findkey(*s, k) : nullptr;
    }
};

void trim(std::string_view raw, size_t& b, size_t& e) {
    while (b < e && isspace_(raw[b])) ++b;
    while (e > b && isspace_(raw[e - 1])) --e;
}

std::shared_ptr<parsed> parse(std::string raw) {
    auto p = std::make_shared<parsed>();
    p->raw = std::move(raw);
    const std::string_view r = p->raw;
    size_t pos = 0;
    while (pos < r.size()) {
        linespan line;
        line.begin = pos;
        size_t lf = r.find('\n', pos);
        line.end = lf == std::string_view::npos ? r.size() : lf + 1;
        line.contentend = lf == std::string_view::npos ? r.size() : lf;
        if (line.contentend > line.begin && r[line.contentend - 1] == '\r') --line.contentend;
        pos = line.end;

        size_t b = line.begin, e = line.contentend;
        trim(r, b, e);
        if (b == e || r[b] == ';') continue;
        if (r[b] == '[') {
            // The name runs to the last ']' of the line that is not the trail
            // byte of a double-byte character, or to the end of the line.
            size_t close = std::string_view::npos;
            for (size_t i = b + 1; i < e;) {
                size_t n = cp932charlen(r.substr(0, e), i);
                if (n == 1 && r[i] == ']') close = i;
                i += n;
            }
            section s;
            size_t nb = b + 1, ne = close == std::string_view::npos ? e : close;
            trim(r, nb, ne);
            s.nameoff = nb;
            s.namelen = ne - nb;
            s.header = line;
            s.firstentry = p->entries.size();
            p->index.try_emplace(namehash(r.substr(nb, ne - nb)), static_cast<uint32_t>(p->sections.size()));
            p->sections.push_back(s);
            continue;
        }
        if (p->sections.empty()) continue;  // before the first section: belongs to none
        // '=' is below every trail byte, so the first one is the separator.
        size_t eq = r.substr(0, e).find('=', b);
        if (eq == std::string_view::npos) continue;
        entry en;
        size_t kb = b, ke = eq, vb = eq + 1, ve = e;
        trim(r, kb, ke);
        trim(r, vb, ve);
        en.keyoff = kb;
        en.keylen = ke - kb;
        en.valoff = vb;
        en.vallen = ve - vb;
        en.line = line;
        p->entries.push_back(en);
        p->sections.back().entrycount++;
    }
    return p;
}

// ------------------------------------------------------------------ cache

// A file whose modification time lies this close to the moment it was read
// may still change within the same time stamp (file system clocks are
// coarse), so until then its cached copy is checked against its bytes.
constexpr int64_t racywindowns = 2'000'000'000;

int64_t nanos(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
int64_t nowns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanos(t);
}

struct fileid {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime = 0;
    bool operator==(const fileid&) const = default;
};

fileid idof(const struct stat& st) { return fileid{st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim)}; }

struct cached {
    std::string host;
    fileid id;
    int64_t readat = 0;  // when the bytes were read
    std::shared_ptr<const parsed> file;
};

constexpr size_t cachelimit = 16;
std::mutex cachelock;
std::vector<cached> cache;  // most recently used first

enum class readresult { ok, missing, failed };

// Reads a regular file whole through one descriptor, so the identity and
// the bytes belong together.  Ini files are named files (inside the runtime
// tree, regular) of bounded size.
readresult readhost(const std::string& host, std::string& bytes, fileid& id) {
    int fd = opennamedhost(host);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? readresult::missing : readresult::failed;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxtextfile) {
        ::close(fd);
        return readresult::failed;
    }
    id = idof(st);
    bytes.clear();
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return readresult::failed;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > maxtextfile) {
            ::close(fd);
            return readresult::failed;
        }
    }
    ::close(fd);
    return readresult::ok;
}

// The parsed file for a host path: null when it is missing or unreadable.
// Called with cachelock held.
std::shared_ptr<const parsed> loadlocked(const std::string& host, readresult* result = nullptr) {
    if (result) *result = readresult::ok;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) {
        if (result) *result = errno == ENOENT || errno == ENOTDIR ? readresult::missing : readresult::failed;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        if (result) *result = readresult::failed;
        return nullptr;
    }
    fileid id = idof(st);
    std::shared_ptr<const parsed> known;
    for (size_t at = 0; at < cache.size(); ++at) {
        if (cache[at].host != host) continue;
        cached c = std::move(cache[at]);
        cache.erase(cache.begin() + static_cast<ptrdiff_t>(at));
        if (c.id == id) {
            if (c.id.mtime < c.readat - racywindowns) {
                cache.insert(cache.begin(), std::move(c));
                return cache.front().file;
            }
            // Recently modified: the same identity does not yet prove the
            // same bytes, so the bytes are compared.
            known = c.file;
        }
        break;
    }
    int64_t when = nowns();
    std::string bytes;
    fileid now;
    readresult rr = readhost(host, bytes, now);
    if (rr != readresult::ok) {
        if (result) *result = rr;
        return nullptr;
    }
    std::shared_ptr<const parsed> file = known && now == id && bytes == known->raw ? known : parse(std::move(bytes));
    cache.insert(cache.begin(), cached{host, now, when, std::move(file)});
    if (cache.size() > cachelimit) cache.pop_back();
    return cache.front().file;
}

void droplocked(const std::string& host) {
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].host == host) {
            cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
}

// The raw value of a key, or false when it is missing.
bool lookup(std::string_view sec, std::string_view key, std::string_view path, std::string& out) {
    std::string host = hostpath(path);
    std::lock_guard<std::mutex> hold(cachelock);
    std::shared_ptr<const parsed> p = loadlocked(host);
    if (!p) return false;
    const entry* e = p->find(sec, key);
    if (!e) return false;
    out.assign(p->value(*e));
    return true;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The longest prefix of at most limit bytes that ends on a character boundary.
size_t fitcp932(std::string_view s, size_t limit) {
    size_t n = 0;
    while (n < s.size()) {
        size_t c = cp932charlen(s, n);
        if (n + c > limit) break;
        n += c;
    }
    return n;
}

int parseint(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    uint32_t r = 0;
    if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
        for (i += 2; i < v.size(); ++i) {
            char c = v[i];
            uint32_t d;
            if (c >= '0' && c <= '9') d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
            else break;
            r = r * 16u + d;
        }
    } else {
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) r = r * 10u + uint32_t(v[i] - '0');
    }
    if (negative) r = 0u - r;
    return static_cast<int32_t>(r);
}

// Applies one write to the file's bytes.
std::string applywrite(const parsed& p, const profilewrite& w) {
    std::string out = p.raw;
    std::string line = std::string(w.key) + "=" + std::string(w.value);
    const section* s = p.findsection(w.section);
    if (!s) {
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        out += "[" + std::string(w.section) + "]\r\n" + line + "\r\n";
        return out;
    }
    if (const entry* e = p.findkey(*s, w.key)) {
        std::string keep(p.key(*e));
        out.replace(e->line.begin, e->line.contentend - e->line.begin, keep + "=" + std::string(w.value));
        return out;
    }
    const linespan& after = s->entrycount ? p.entries[s->firstentry + s->entrycount - 1].line : s->header;
    bool terminated = after.end > after.begin && p.raw[after.end - 1] == '\n';
    out.insert(after.end, (terminated ? "" : "\r\n") + line + "\r\n");
    return out;
}

}  // namespace

size_t getprivateprofilestring(std::string_view section, std::string_view key, std::string_view def, char* out,
                               size_t size, std::string_view path) {
    if (!out || size == 0) return 0;
    std::string value;
    std::string_view v = lookup(section, key, path, value) ? unquote(value) : def;
    size_t n = fitcp932(v, size - 1);
    if (n) std::memcpy(out, v.data(), n);
    out[n] = 0;
    return n;
}

std::string getprivateprofilestring(std::string_view section, std::string_view key, std::string_view def,
                                    std::string_view path, size_t maxbytes) {
    std::string value;
    std::string_view v = lookup(section, key, path, value) ? unquote(value) : def;
    return std::string(v.substr(0, fitcp932(v, maxbytes)));
}

int getprivateprofileint(std::string_view section, std::string_view key, int def, std::string_view path) {
    std::string value;
    if (!lookup(section, key, path, value)) return def;
    std::string_view v = unquote(value);
    if (v.empty()) return def;
    return parseint(v);
}

int writeprivateprofilestring(std::string_view section, std::string_view key, std::string_view value,
                              std::string_view path) {
    const profilewrite w{section, key, value};
    return writeprivateprofilestrings(std::span<const profilewrite>(&w, 1), path);
}

int writeprivateprofilestrings(std::span<const profilewrite> writes, std::string_view path) {
    std::string host = hostpath(path);
    std::lock_guard<std::mutex> hold(cachelock);
    readresult rr;
    std::shared_ptr<const parsed> p = loadlocked(host, &rr);
    if (rr == readresult::failed) return 0;
    struct stat st{};
    bool existed = p && ::stat(host.c_str(), &st) == 0;
    if (existed && ::access(host.c_str(), W_OK) != 0) return 0;
    if (!p) p = parse(std::string());
    for (const profilewrite& w : writes) p = parse(applywrite(*p, w));
    droplocked(host);
    atomicwriter out;
    if (!out.open(path) || !out.write(p->raw.data(), p->raw.size()) || !out.commit()) return 0;
    // The replacement keeps the old file's permissions.
    if (existed) ::chmod(host.c_str(), st.st_mode & 07777);
    return 1;
}

void flushprofilecache() {
    std::lock_guard<std::mutex> hold(cachelock);
    cache.clear();
}

}  // namespace plat
