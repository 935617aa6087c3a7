// The module loader: reads a compiled module "<app folder><name>.bin" into a
// ModuleRecord and checks it against the running app.
//
// File layout (little-endian): the language version as an IEEE double, a
// reserved 32-bit word, then the code.  Program counters count from the first
// code byte.
#include <cstring>
#include <new>
#include <string>

#include "engine/bytes.h"
#include "engine/process.h"
#include "interpreter_internal.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace interp {

const char* const captionlanguage = "ソラン言語";
const char* const textbroken = "モジュールは壊れています。";
const char* const textnewerversion =
    "このソランアプリは、現在のソラン言語より上のバージョンで作成されています。\n"
    "ソランアプリは正常に動作しな場合があります。";
const char* const textunknowntype = "オブジェクトタイプが不明です。";
const char* const captionok = "OK";

namespace {

constexpr size_t headersize = 12;
// Program counters are 32-bit, so no module can have more code than that.
constexpr uint64_t maxcode = 0xFFFFFFFFu;

void setname(ModuleRecord* m, Process* p, const char* name) {
    if (!name) name = "";
    m->process = p;
    size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    delete[] m->name;
    m->name = copy;
    m->isgeneral = std::strcmp(name, "general") == 0 ? 1 : 0;
    // A record loaded a second time drops what it held before.
    dropmodulecode(m);
    delete[] m->buffer;
    m->buffer = m->code = nullptr;
    m->size = 0;
}

}  // namespace

void showbroken(const char* name) {
    std::string text = name ? name : "";
    text += textbroken;
    plat::messagebox(text, captionlanguage);
}

int adoptimage(ModuleRecord* m, Process* p, const char* name, uint8_t* buffer, size_t length,
               VariableFrame* frame, int makeframe) {
    if (!m->name || m->process != p || std::strcmp(m->name, name ? name : "") != 0) setname(m, p, name);
    if (!buffer || length < headersize || length - headersize > maxcode) {
        delete[] buffer;
        showbroken(m->name);
        return 0;
    }
    ByteReader r(buffer, length);
    double version = 0.0;
    r.f64(version);
    if (!(version == p->version)) {
        // An app made for a newer language than this one gets a warning
        // first; every mismatch is then refused.
        if (version > p->version) plat::messagebox(textnewerversion, captionlanguage);
        delete[] buffer;
        showbroken(m->name);
        return 0;
    }
    dropmodulecode(m);
    m->buffer = buffer;
    m->code = buffer + headersize;
    m->size = static_cast<uint32_t>(length - headersize);
    if (frame) m->frame = frame;
    else if (makeframe) m->frame = p->pushframe();
    else m->frame = nullptr;
    return 1;
}

int loadimage(ModuleRecord* m, Process* p, const char* name, const uint8_t* data, size_t length,
              VariableFrame* frame, int makeframe) {
    setname(m, p, name);
    uint8_t* buffer = nullptr;
    if (data && length >= headersize) {
        buffer = new (std::nothrow) uint8_t[length];
        if (buffer) std::memcpy(buffer, data, length);
    }
    return adoptimage(m, p, name, buffer, buffer ? length : 0, frame, makeframe);
}

}  // namespace interp

int ModuleRecord::load(Process* p, const char* modname, VariableFrame* withframe, int makeframe) {
    if (!modname) modname = "";
    interp::setname(this, p, modname);

    std::string path = p->basedir ? p->basedir : "";
    path += modname;
    path += ".bin";
    plat::file* f = plat::opennamed(path);
    if (!f) return 0;  // a missing module is not reported here

    int64_t length = f->size();
    uint8_t* data = nullptr;
    if (length >= static_cast<int64_t>(interp::headersize) &&
        static_cast<uint64_t>(length) - interp::headersize <= interp::maxcode) {
        data = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
        if (data && f->read(data, static_cast<size_t>(length)) != static_cast<size_t>(length)) {
            delete[] data;
            data = nullptr;
        }
    }
    plat::closefile(f);
    // A file too short for its header, too long for 32-bit program counters,
    // or one that cannot be read whole is broken.
    return interp::adoptimage(this, p, modname, data, data ? static_cast<size_t>(length) : 0, withframe, makeframe);
}
