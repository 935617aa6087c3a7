// A sprite's font: a font handle made from a LOGFONTA record, either read
// from an FNT file or given by the caller.
//
// FNT file: exactly one 60-byte LOGFONTA record (five 32-bit little-endian
// values, eight bytes, a 32-byte NUL-terminated face name); no header; bytes
// after the first 60 are ignored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jz3/api.h"
#include "platform/gdi.h"

class JZ3_API jz3Font {
public:
    plat::font* hfont = nullptr;  // none: GDI's default font
    plat::logfonta logfont;       // height 10, everything else 0, face name empty
    int fowned = 0;               // the handle was made here and is deleted here
    char* filename = nullptr;     // owned; the last file given to loadfont

    jz3Font();
    jz3Font(const jz3Font&) = delete;
    jz3Font& operator=(const jz3Font&) = delete;
    ~jz3Font();

    // Reads the record from an FNT file and makes the font.  A file that
    // cannot be opened or holds fewer than 60 bytes leaves the record and
    // the handle unchanged and gives 0.
    int loadfont(const char* file);
    // Makes the handle from the record; when that fails, once more with an
    // empty face name.  1 when a handle was made.
    int create();
    // Uses a handle owned by the caller.
    void sethandle(plat::font* handle);
};

// Reads the record of an FNT file's bytes: 1, or 0 when there are fewer
// than 60.  The face name is always NUL-terminated within its 32 bytes.
JZ3_API int jz3readfnt(const uint8_t* bytes, size_t size, plat::logfonta& out);
