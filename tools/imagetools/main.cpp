// tqimg: turns simple artwork into the runtime's image and font files.
//
//   tqimg cmp <in.bmp|in.txt> <out.cmp> [alpha.bmp]
//       a CMP image from a 24-bit bitmap or an artwork description; the alpha
//       plane comes from the description or from an alpha-map bitmap
//   tqimg bmp <in.txt> <out.bmp>      the artwork as a 24-bit bitmap
//   tqimg alpha <in.txt> <out.bmp>    the artwork's alpha plane as an alpha-map bitmap
//   tqimg fnt <out.fnt> <height> <weight> <face> [charset]
//       an FNT font file; the face is given in UTF-8 and written as CP932
#include <iconv.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "imagetools/imagetools.h"

namespace {

// Each run does one job, chosen by the first argument. The cmp, bmp and alpha commands read their
// input through loadartwork, hand the artwork to a library writer and pass the resulting bytes to
// save; fnt builds its source from the arguments instead. A step that fails prints its own message
// and main returns 1, while a malformed command line gives the usage text and 2.
int usage() {
    std::fprintf(stderr,
                 "usage: tqimg cmp <in.bmp|in.txt> <out.cmp> [alpha.bmp]\n"
                 "       tqimg bmp <in.txt> <out.bmp>\n"
                 "       tqimg alpha <in.txt> <out.bmp>\n"
                 "       tqimg fnt <out.fnt> <height> <weight> <face> [charset]\n");
    return 2;
}

// Lowers the path's characters but not those of ext, so ext must be given in lower case: "IN.BMP"
// then ends with ".bmp".
bool endswith(const std::string& s, const char* ext) {
    std::string e = ext;
    if (s.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - e.size() + i])) != e[i]) return false;
    return true;
}

bool loadartwork(const std::string& path, tqimg::artwork& art) {
    std::vector<uint8_t> bytes;
    if (!tqimg::readfile(path, bytes)) {
        std::fprintf(stderr, "tqimg: cannot read %s\n", path.c_str());
        return false;
    }
    if (endswith(path, ".bmp")) {
        // A bitmap carries no alpha plane here: the fresh value leaves hasalpha false, and the
        // alpha command relies on that to refuse such input.
        art = tqimg::artwork{};
        if (!tqimg::readbmp24(bytes, art.width, art.height, art.pixels)) {
            std::fprintf(stderr, "tqimg: %s is not a 24-bit uncompressed bitmap\n", path.c_str());
            return false;
        }
        return true;
    }
    std::string error;
    if (!tqimg::parseartwork(std::string(bytes.begin(), bytes.end()), art, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Writers such as writecmp report failure by an empty buffer, so it is refused before the path
    // is touched.
    if (bytes.empty() || !tqimg::writefile(path, bytes)) {
        std::fprintf(stderr, "tqimg: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool tocp932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return false;
    std::string in = utf8;
    // A CP932 character takes at most two bytes and comes from at least one UTF-8 byte, so the
    // room cannot run out.
    out.assign(in.size() * 2 + 4, '\0');
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    iconv_close(cd);
    // ol is the room left over: "Arial" has 5 bytes, gets 14, leaves 9 and so keeps 5.
    out.resize(out.size() - ol);
    return ok;
}

bool tonumber(const char* s, long& v) {
    char* end = nullptr;
    v = std::strtol(s, &end, 10);
    // The first test on end refuses a string without digits, the second one with trailing text
    // such as "12x".
    return end && end != s && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "cmp" && (argc == 4 || argc == 5)) {
        tqimg::artwork art;
        if (!loadartwork(argv[2], art)) return 1;
        tqimg::cmpsource src = tqimg::tocmp(art);
        if (argc == 5) {
            std::vector<uint8_t> bytes;
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            if (!tqimg::readfile(argv[4], bytes) || !tqimg::readbmp24(bytes, w, h, pixels)) {
                std::fprintf(stderr, "tqimg: %s is not a readable 24-bit bitmap\n", argv[4]);
                return 1;
            }
            // The bitmap replaces any plane from the description and brings its own size, which
            // may differ from the image's.
            src.hasalpha = true;
            src.alphawidth = w;
            src.alphaheight = h;
            src.alpha.clear();
            // Undoes the value << 3 of an alpha-map bitmap: 20 is stored as 160 and comes back as
            // 20.
            for (uint32_t p : pixels) src.alpha.push_back(uint8_t((p & 255) >> 3));
        }
        return save(argv[3], tqimg::writecmp(src)) ? 0 : 1;
    }
    if (cmd == "bmp" && argc == 4) {
        tqimg::artwork art;
        if (!loadartwork(argv[2], art)) return 1;
        return save(argv[3], tqimg::writebmp24(art.width, art.height, art.pixels)) ? 0 : 1;
    }
    if (cmd == "alpha" && argc == 4) {
        tqimg::artwork art;
        if (!loadartwork(argv[2], art)) return 1;
        if (!art.hasalpha) {
            std::fprintf(stderr, "tqimg: %s has no alpha plane\n", argv[2]);
            return 1;
        }
        return save(argv[3], tqimg::writealphabmp(art.alphawidth, art.alphaheight, art.alpha)) ? 0 : 1;
    }
    if (cmd == "fnt" && (argc == 6 || argc == 7)) {
        tqimg::fntsource f;
        long height, weight, charset = 128;
        // The range is checked before the cast to one byte, where 256 would turn into 0.
        if (!tonumber(argv[3], height) || !tonumber(argv[4], weight) || (argc == 7 && !tonumber(argv[6], charset)) ||
            charset < 0 || charset > 255)
            return usage();
        f.height = int32_t(height);
        f.weight = int32_t(weight);
        f.charset = uint8_t(charset);
        if (!tocp932(argv[5], f.facename)) {
            std::fprintf(stderr, "tqimg: the face name has no CP932 form\n");
            return 1;
        }
        return save(argv[2], tqimg::writefnt(f)) ? 0 : 1;
    }
    // Each branch tests argc as well, so a known command with the wrong number of arguments also
    // ends here.
    return usage();
}
