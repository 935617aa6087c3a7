// The HS object and its script methods.
#include "parameter/hsobject.h"

#include <string>

#include "common/gamefolder.h"
#include "common/handlers.h"
#include "engine/argstack.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "parameter/hsstore.h"
#include "jz3/sprite.h"
#include "platform/profile.h"

MethodDescriptor* CHSObject::methods = nullptr;

CHSObject::CHSObject() {
    // The type is "HS", so a saved object comes back as one; the count
    // messages keep naming "Image" (see argcount below).
    typename_ = "HS";
    busy = 1;
    running = 0;
    schedule.owner = this;
    parameter.owner = this;
    scene.owner = this;
    // The render method requires a sprite; it is never drawn.
    sprite = new jz3Sprite;
}

// The panels free everything they own before the Image part goes.
CHSObject::~CHSObject() = default;

int CHSObject::callmethod(int index) { return callmethodin(methods, index, this); }

void CHSObject::update() {
    if (!running) return;
    if (schedule.active) schedule.update();
    if (parameter.active) parameter.update();
    if (scene.active) scene.update();
}

int CHSObject::render(int param) {
    if (!running) return 1;
    if (schedule.active) schedule.draw(param);
    if (parameter.active) parameter.draw(param);
    if (scene.active) scene.draw(param);
    return 1;
}

int CHSObject::clear() {
    writelog("clear\n");
    return 1;
}

namespace {

CHSObject* hs(Object* self) { return static_cast<CHSObject*>(self); }

// Pops the argument count and checks it; a mismatch shows the count message
// naming "Image" and, with a log text, appends it to the log.
bool argcount(int expected, const char* method, const char* logtext) {
    if (popargcount(expected, "Image", method)) return true;
    if (logtext) writelog(logtext);
    return false;
}

}  // namespace

int schedule_run(Object* self) {
    CHSObject* o = hs(self);
    o->busy = 0;
    if (!argcount(1, "schedule_run", "schedule_run : 引数の数が異常です。\n")) return 0;
    int32_t day;
    if (!popint(day)) return 0;
    if (!o->schedule.init(day)) {
        writelog("schedule_run : 初期化に失敗しました。\n");
        return 0;
    }
    o->busy = 1;
    o->running = 1;
    return 1;
}

int schedule_setFlag(Object* self) {
    if (!argcount(2, "schedule_setFlag", "schedule_setFlag : 引数の数が異常です。\n")) return 0;
    int32_t event, flag;
    if (!popint(flag) || !popint(event)) return 0;
    const std::string section = "EVENT:" + std::to_string(event);
    if (!plat::writeprivateprofilestring(section, "Flag", std::to_string(flag), gamepath("data\\schedule.ini")))
        writelog("schedule_setFlag : フラグ書き込みに失敗しました。\n");
    return 1;
}

int schedule_getStatus(Object* self) {
    if (!argcount(1, "schedule_getStatus", "schedule_getStatus : 引数の数が異常です。\n")) return 0;
    Number out;
    out.isref = 1;
    if (!pop(&out)) return 0;
    Object* target = out.resolve();
    if (target && target != &out) {
        const float v = static_cast<float>(hs(self)->schedule.retvalue);
        target->setvalue(&v);
    }
    return 1;
}

namespace {
int setstatus(const char* method, const char* logtext, const char* key) {
    if (!argcount(2, method, logtext)) return 0;
    int32_t heroine, value;
    if (!popint(value) || !popint(heroine)) return 0;
    writestatus(heroine, key, value);
    return 1;
}
}  // namespace

int parameter_setActing(Object*) {
    return setstatus("parameter_setActing", "parameter_setActing : 引数の数が異常です。\n", "acting");
}
int parameter_setMaxActing(Object*) {
    return setstatus("parameter_setMaxActing", "parameter_setMaxActing : 引数の数が異常です。\n", "max_acting");
}
int parameter_setCharm(Object*) {
    return setstatus("parameter_setCharm", "parameter_setCharm : 引数の数が異常です。\n", "charm");
}
int parameter_setMaxCharm(Object*) {
    return setstatus("parameter_setMaxCharm", "parameter_setMaxCharm : 引数の数が異常です。\n", "max_charm");
}
int parameter_setLove(Object*) {
    return setstatus("parameter_setLove", "parameter_setLove : 引数の数が異常です。\n", "love");
}
int parameter_setMaxLove(Object*) {
    return setstatus("parameter_setMaxLove", "parameter_setMaxLove : 引数の数が異常です。\n", "max_love");
}

int parameter_update(Object*) {
    if (!argcount(0, "parameter_update", "parameter_update : 引数の数が異常です。\n")) return 0;
    updatehistory();
    return 1;
}

// Image's render method, with the count message naming "Image".
int hs_render(Object* self) {
    CHSObject* o = hs(self);
    if (!o->sprite) return 0;
    if (!argcount(1, "render", nullptr)) return 0;
    int32_t param = 0;
    if (!popint(param)) return 0;
    if (currentprocess) currentprocess->adddisplay(o, 1, param);
    return 1;
}
