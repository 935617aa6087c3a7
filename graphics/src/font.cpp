// A sprite's font and the FNT font file.
#include "jz3/font.h"

#include <cstring>

#include "platform/files.h"

int jz3readfnt(const uint8_t* bytes, size_t size, plat::logfonta& out) {
    if (!bytes || size < plat::logfontsize) return 0;
    plat::logfonta lf;
    if (!plat::readlogfont(std::span<const uint8_t>(bytes, plat::logfontsize), lf)) return 0;
    // A face name fills at most 31 bytes and its terminator; a file without
    // one must not make later code read past the record.
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
    out = lf;
    return 1;
}

jz3Font::jz3Font() { logfont.lfHeight = 10; }

jz3Font::~jz3Font() {
    if (fowned && hfont) plat::deletefont(hfont);
    hfont = nullptr;
    delete[] filename;
    filename = nullptr;
}

int jz3Font::loadfont(const char* file) {
    if (!file) return 0;
    size_t n = std::strlen(file);
    char* copy = new char[n + 1];
    std::memcpy(copy, file, n + 1);
    delete[] filename;
    filename = copy;

    plat::fileptr f = plat::opennamedptr(file);
    if (!f) return 0;
    uint8_t record[plat::logfontsize];
    size_t got = f->read(record, sizeof record);
    f.reset();
    // A short file is not a font file: the record and the font stay as they were.
    if (!jz3readfnt(record, got, logfont)) return 0;
    return create();
}

int jz3Font::create() {
    if (fowned && hfont) plat::deletefont(hfont);
    hfont = plat::createfontindirect(logfont);
    if (!hfont) {
        logfont.lfFaceName[0] = 0;
        hfont = plat::createfontindirect(logfont);
    }
    fowned = hfont ? 1 : 0;
    return hfont ? 1 : 0;
}

void jz3Font::sethandle(plat::font* handle) {
    if (fowned && hfont) plat::deletefont(hfont);
    hfont = handle;
    fowned = 0;
}
