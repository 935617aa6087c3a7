// Finding the font file for a LOGFONTA face name.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

#include "gdi_internal.h"
#include "platform/strings.h"
#include "strings_internal.h"

namespace plat {
namespace {

// Guards overrides, fallbackfile, fcstarted and the fontconfig calls. It is not recursive and
// fcfind() takes it itself, so code that holds it must let go before calling fcfind() or addipa().
// config() takes no lock and relies on its caller holding this one.
std::mutex lock;
// Keys are whatever normaliseface() yields, so storing and looking up must both fold the name
// through it.
std::map<std::string, std::string> overrides;  // folded face (UTF-8) -> file
std::string fallbackfile;                      // empty: the installed IPA Gothic

bool isfile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string facename(const logfonta& lf) {
    // A name may fill the whole array without a terminating zero, so the scan is bounded by the
    // array size.
    size_t n = 0;
    while (n < sizeof lf.lfFaceName && lf.lfFaceName[n]) n++;
    return cp932toutf8(std::string_view(lf.lfFaceName, n));
}

// Full-width Latin letters and digits to ASCII, spaces removed, ASCII
// letters lower-cased: "ＭＳ Ｐゴシック" -> "mspゴシック".
std::string normaliseface(const std::string& utf8) {
    std::string out;
    for (size_t pos = 0, n = 0; pos < utf8.size(); pos += n) {
        char32_t c = utf8at(utf8, pos, &n);
        // The full-width block lies at a fixed distance from ASCII: U+FF30 becomes 0x50 'P', which
        // the lower-casing below then turns into 'p'. The fold must therefore come first.
        if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
        // The ideographic space U+3000 is outside the range folded above and needs its own test.
        if (c == ' ' || c == 0x3000) continue;
        if (c >= 'A' && c <= 'Z') c += 32;
        // The error value char32_t(-1) matches none of the tests above and arrives here unchanged;
        // it becomes "?" in the key.
        out += c == char32_t(-1) ? std::string("?") : codepointtoutf8(c);
    }
    return out;
}

bool contains(const std::string& s, const char8_t* what) {
    return s.find(reinterpret_cast<const char*>(what)) != std::string::npos;
}

bool fcstarted = false;

FcConfig* config() {
    // A failed FcInit() leaves the flag false, so the next lookup tries again.
    if (!fcstarted) fcstarted = FcInit() == FcTrue;
    return fcstarted ? FcConfigGetCurrent() : nullptr;
}

// fontconfig's file for a family; only when the match really is that family
// (fontconfig otherwise answers with some default font).
bool fcfind(const std::string& family, bool bold, bool italic, fontchoice& out) {
    // Held for the whole lookup, so fontlookupshutdown() cannot run FcFini() while patterns are in
    // use.
    std::lock_guard<std::mutex> g(lock);
    FcConfig* cfg = config();
    if (!cfg) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch() expects a pattern already completed by the configuration's rules and the
    // defaults, so both substitutions come before it.
    FcConfigSubstitute(cfg, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(cfg, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    bool ok = false;
    std::string want = asciilower(family);
    FcChar8* fam = nullptr;
    // A font can carry several family names, for instance in different languages; each is compared
    // without regard to ASCII case until the index runs past the last.
    for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; i++) {
        if (asciilower(reinterpret_cast<const char*>(fam)) == want) {
            ok = true;
            break;
        }
    }
    FcChar8* file = nullptr;
    if (ok && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the matched pattern, so it is copied before that pattern is
        // destroyed below.
        out.path = reinterpret_cast<const char*>(file);
        // These defaults stand when the pattern lacks a property: first face, regular weight,
        // upright.
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(m, FC_SLANT, 0, &slant);
        out.index = index;
        // Semi-bold and heavier count as bold: medium (100) does not, bold (200) does. In the next
        // line oblique counts as italic too.
        out.realbold = weight >= FC_WEIGHT_DEMIBOLD;
        out.realitalic = slant != FC_SLANT_ROMAN;
    } else {
        ok = false;
    }
    FcPatternDestroy(m);
    return ok;
}

struct ipaface {
    const char* family;
    const char* path;
};
constexpr ipaface ipagothic{"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};
constexpr ipaface ipapgothic{"IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"};
constexpr ipaface ipamincho{"IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"};
constexpr ipaface ipapmincho{"IPAPMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"};

// Adds up to two candidates, which may name the same file. The fixed path still serves when
// fontconfig fails or does not know the family. The regular upright face is always requested,
// whatever the record's weight and slant.
void addipa(const ipaface& f, std::vector<fontchoice>& out) {
    fontchoice c;
    if (fcfind(f.family, false, false, c)) out.push_back(c);
    if (isfile(f.path)) out.push_back({f.path, 0, false, false});
}

// The IPA face standing in for a Japanese Windows face, or none.
const ipaface* japanesesubstitute(const std::string& norm) {
    // Latin spellings only for the Windows faces ("MS Gothic", "MS PMincho",
    // "MS UI Gothic"), so that other faces named "... Gothic" are looked up
    // as themselves.
    bool ms = norm.rfind("ms", 0) == 0;
    // Expects a name folded by normaliseface(): "ＭＳ Ｐ明朝" arrives as "msp明朝", matches here and also
    // counts as proportional through "p明朝".
    bool mincho = contains(norm, u8"明朝") || (ms && norm.find("mincho") != std::string::npos);
    bool gothic = contains(norm, u8"ゴシック") || (ms && norm.find("gothic") != std::string::npos);
    bool proportional = norm.find("ui") != std::string::npos || contains(norm, u8"p明朝") ||
                        contains(norm, u8"pゴシック") || norm.find("pmincho") != std::string::npos ||
                        norm.find("pgothic") != std::string::npos;
    // Only now does the proportional test matter; a name such as "msuigothic" gives IPAPGothic
    // through its "ui".
    if (mincho) return proportional ? &ipapmincho : &ipamincho;
    if (gothic) return proportional ? &ipapgothic : &ipagothic;
    return nullptr;
}

}  // namespace

void fontlookupshutdown() {
    std::lock_guard<std::mutex> g(lock);
    if (fcstarted) FcFini();
    // Clearing the flag lets a later lookup start fontconfig afresh.
    fcstarted = false;
}

std::vector<fontchoice> findfontfiles(const logfonta& lf) {
    std::string face = facename(lf);
    std::string norm = normaliseface(face);
    bool bold = lf.lfWeight >= fw_semibold, italic = lf.lfItalic != 0;
    std::vector<fontchoice> out;
    std::string fallback;
    {
        // This scope ends before the lookups below, since fcfind() locks the same mutex.
        std::lock_guard<std::mutex> g(lock);
        auto it = overrides.find(norm);
        if (it != overrides.end()) out.push_back({it->second, 0, false, false});
        fallback = fallbackfile;
    }
    // An override replaces the face lookup but not the fallback appended further down. An empty
    // face name goes straight to that fallback.
    if (out.empty() && !norm.empty()) {
        if (const ipaface* sub = japanesesubstitute(norm)) {
            addipa(*sub, out);
        } else {
            fontchoice c;
            // Gets the unfolded name, because fcfind() compares family names with their spaces
            // intact.
            if (fcfind(face, bold, italic, c)) out.push_back(c);
        }
    }
    // A configured fallback takes the place of IPA Gothic rather than preceding it. The list can
    // still end up empty when no override or fallback is set and no font is found.
    if (!fallback.empty()) {
        out.push_back({fallback, 0, false, false});
    } else {
        addipa(ipagothic, out);
    }
    return out;
}

void setfontfile(std::string_view face, std::string_view file) {
    std::string key = normaliseface(cp932toutf8(face));
    std::lock_guard<std::mutex> g(lock);
    // An empty file name removes the override, so the face is looked up normally again.
    if (file.empty()) overrides.erase(key);
    else overrides[key] = std::string(file);
}

void clearfontfiles() {
    std::lock_guard<std::mutex> g(lock);
    // The fallback file is kept; only the per-face entries go.
    overrides.clear();
}

void setfallbackfontfile(std::string_view file) {
    std::lock_guard<std::mutex> g(lock);
    // Passing an empty name brings back IPA Gothic as the last resort.
    fallbackfile = std::string(file);
}

}  // namespace plat
