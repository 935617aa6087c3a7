// UTF-8 to CP932 for string constants and file texts.  The tool runs at
// build time without the platform layer, so it uses iconv directly.
#include "tqasm/tqasm.h"

#include <cerrno>
#include <iconv.h>

namespace tqasm {

bool tocp932(std::string_view utf8, std::string& out) {
    out.clear();
    if (utf8.empty()) return true;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(utf8);
    char* src = in.data();
    size_t srcleft = in.size();
    // CP932 never needs more bytes than UTF-8 for the same text.
    std::string buf(in.size() + 16, '\0');
    char* dst = buf.data();
    size_t dstleft = buf.size();
    bool ok = iconv(cd, &src, &srcleft, &dst, &dstleft) != static_cast<size_t>(-1) && srcleft == 0;
    if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dstleft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    buf.resize(buf.size() - dstleft);
    out = std::move(buf);
    return true;
}

}  // namespace tqasm
