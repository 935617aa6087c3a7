// The message window: an Image whose sprite is a text window.  Text and
// style calls made while it types are queued as display commands and run as
// the typing reaches them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/imagemethods.h"
#include "common/scriptstring.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/evententry.h"
#include "engine/process.h"
#include "messagewindow/messagewindow.h"

MethodDescriptor* MessageWindow::methods = nullptr;

namespace {

MessageWindow* win(Object* self) { return static_cast<MessageWindow*>(self); }

// The sprite class of a message window, a class of this deliverable.
class WindowSprite : public TextWindowSprite {};

}  // namespace

MessageWindow::MessageWindow() {
    typename_ = "TXW";
    alpha = 16.0f;
    blend = 1;
}

MessageWindow::~MessageWindow() {
    deletecommands();
    removeshown(this);
}

int MessageWindow::callmethod(int index) { return callmethodin(methods, index, this); }

jz3Sprite* MessageWindow::makesprite() { return new WindowSprite; }

int MessageWindow::render(int param) {
    if (!visible) return 1;
    return Image::render(param);
}

void MessageWindow::deletecommands() {
    jz3listdeleteall(commands);
    nextcommand = nullptr;
}

DisplayCommand* MessageWindow::append(uint32_t kind, bool queue) {
    auto* c = new DisplayCommand(kind, this);
    if (queue || !nextcommand) {
        jz3listappend(commands, c);
        if (queue && !nextcommand) nextcommand = c;
        return c;
    }
    c->next = nextcommand;
    if (commands == nextcommand) {
        commands = c;
        return c;
    }
    jz3ListNode* before = commands;
    while (before->next != nextcommand) before = before->next;
    before->next = c;
    return c;
}

void MessageWindow::update() {
    busy = 0;
    if (!sprite) return;
    stepmove();
    busy = 0;  // a move alone does not make the window busy
    Image::spritetick(sprite);
    if (idle()) {
        if (nextcommand) {
            // The last settext that runs starts the page: what was before it
            // is no longer needed to show (or restore) the window.
            DisplayCommand* first = nextcommand;
            int out = -1;
            nextcommand = nextcommand->run(&out, 0);
            if (out == int(cmdsettext)) {
                DisplayCommand* page = nullptr;
                for (DisplayCommand* c = first; c && c != nextcommand; c = static_cast<DisplayCommand*>(c->next))
                    if (c->kind == cmdsettext) page = c;
                while (page && commands != page) {
                    DisplayCommand* old = commands;
                    commands = static_cast<DisplayCommand*>(old->next);
                    old->next = nullptr;
                    delete old;
                }
            }
        }
        if (!nextcommand && idle()) return;
    }
    busy = 1;
}

void MessageWindow::runall() {
    if (sprite) {
        TextWindowSprite* s = textwindow();
        Image::spritetick(s);
        s->showall();
        while (nextcommand) {
            int out = -1;
            nextcommand = nextcommand->run(&out, 0);
            s->showall();
        }
    }
    busy = 0;
}

void MessageWindow::dropcommands() {
    while (nextcommand) {
        int out = -1;
        nextcommand = nextcommand->run(&out, 0);
    }
    if (sprite) textwindow()->cleartext();
    deletecommands();
}

int MessageWindow::loadbackground(const char* name, int share_, int colorkey_) {
    if (!name) return 0;
    ensuresprite();
    if (!textwindow()->loadfile(apppath(name).c_str(), colorkey_, share_)) return 0;
    setownedtext(filename, name);
    fromfile = 1;
    share = share_;
    colorkey = colorkey_;
    return 1;
}

int MessageWindow::openref(uint32_t id, uint16_t flags) {
    if (sprite) textwindow()->openref(id, flags);
    Process* p = currentprocess;
    // Below 2.2 an entry would have no owner to check it and would come
    // back from a save as a plain press handler: there is none.
    if (replaying || !p || p->version < 2.2) return 1;
    plat::module* owner = txwsmodule();
    CallFrame* call = p->currentcall();
    ModuleRecord* module = call ? call->module : nullptr;
    for (EventEntry* e = p->events; e; e = static_cast<EventEntry*>(e->next)) {
        auto* d = static_cast<RefEventData*>(e->data);
        if (e->owner == owner && e->kind == 0 && e->module == module && d && d->window == this && d->id == id)
            return 1;
    }
    auto* data = static_cast<RefEventData*>(std::malloc(sizeof(RefEventData)));
    if (!data) return 1;
    data->window = this;
    data->id = id;
    p->setevent(owner, 0, id, 1, data);
    return 1;
}

int MessageWindow::closerefs() {
    if (sprite) textwindow()->closerefs();
    return 1;
}

// ---------------------------------------------------------------------------
// Script methods

int txw_create(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(5)) return 0;
    float ck, share, h, wd;
    std::string name;
    if (!popfloat(ck) || !popfloat(share) || !popfloat(h) || !popfloat(wd) || !poptext(name)) return 0;
    w->fromfile = 0;
    w->ensuresprite();
    setownedtext(w->filename, name);
    w->colorkey = ftoi(ck);
    w->share = ftoi(share);
    w->fill[0] = w->fill[1] = w->fill[2] = 64;
    w->textwindow()->create(w->filename, ftoi(wd), ftoi(h), w->colorkey, w->share);
    w->alpha = 16.0f;
    w->blend = 1;
    return 1;
}

int txw_load(Object* self) {
    MessageWindow* w = win(self);
    if (!popargcount(self, 3, "load")) return 0;
    float ck, share;
    std::string file;
    if (!popfloat(ck) || !popfloat(share) || !poptext(file)) return 0;
    // A failed load keeps the background and the text the window had.
    if (!w->loadbackground(file.c_str(), ftoi(share), ftoi(ck))) return 0;
    jz3listdeleteall(w->anim);
    w->animcount = 0;
    w->alpha = 16.0f;
    w->blend = 1;
    return 1;
}

int txw_render(Object* self) {
    if (!image_render(self)) return 0;
    MessageWindow* w = win(self);
    w->visible = defaultvisible;
    removeshown(w);
    addshown(w);
    return 1;
}

int txw_clear(Object* self) {
    if (!image_clear(self)) return 0;
    removeshown(win(self));
    return 1;
}

namespace {

// setfont and setrubifont: at once when idle, else queued.
int fontmethod(Object* self, uint32_t kind) {
    MessageWindow* w = win(self);
    if (!popexactcount(1)) return 0;
    std::string name;
    if (!poptext(name)) return 0;
    if (!w->sprite) return 0;
    std::string path = fontpath(name);
    if (w->idle()) {
        if (kind == cmdsetfont)
            w->textwindow()->setfont(path.c_str());
        else
            w->textwindow()->setrubyfont(path.c_str());
    } else {
        w->append(kind, true)->text = path;
    }
    return 1;
}

// settext, addtext and rubi (texts: 1, 1 and 2 arguments): the command,
// run at once when the window is idle.  An idle settext starts a new page:
// the list restarts with it.  Idle addtext and rubi are recorded too (so that
// a ruby drawn while idle comes back with a load) and leave the next
// command as it is.
int textmethod(Object* self, uint32_t kind) {
    MessageWindow* w = win(self);
    const int n = kind == cmdrubi ? 2 : 1;
    if (!popexactcount(n)) return 0;
    std::string texts[2];
    for (int i = n - 1; i >= 0; --i)
        if (!poptext(texts[i])) return 0;
    if (!w->sprite) return 0;
    const bool idle = w->idle();
    if (idle && kind == cmdsettext) w->deletecommands();
    DisplayCommand* c = w->append(kind, !idle);
    c->text = texts[0];
    c->rubytext = texts[1];
    if (idle) {
        int out = -1;
        DisplayCommand* after = c->run(&out, 0);
        if (kind == cmdsettext) w->nextcommand = after;
    }
    return 1;
}

}  // namespace

int txw_setfont(Object* self) { return fontmethod(self, cmdsetfont); }
int txw_setrubifont(Object* self) { return fontmethod(self, cmdrubifont); }

int txw_settextcolor(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(3)) return 0;
    float r, g, b;
    if (!popfloat(b) || !popfloat(g) || !popfloat(r)) return 0;
    if (!w->sprite) return 0;
    if (w->idle()) {
        w->sprite->settextcolor(lowbyte(r), lowbyte(g), lowbyte(b));
    } else {
        DisplayCommand* c = w->append(cmdtextcolor, true);
        c->r = lowbyte(r);
        c->g = lowbyte(g);
        c->b = lowbyte(b);
    }
    return 1;
}

int txw_fill(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(3)) return 0;
    float r, g, b;
    if (!popfloat(b) || !popfloat(g) || !popfloat(r)) return 0;
    if (!w->sprite) return 0;
    w->fill[0] = lowbyte(r);
    w->fill[1] = lowbyte(g);
    w->fill[2] = lowbyte(b);
    w->sprite->fill(w->fill[0], w->fill[1], w->fill[2]);
    return 1;
}

int txw_settext(Object* self) { return textmethod(self, cmdsettext); }
int txw_addtext(Object* self) { return textmethod(self, cmdaddtext); }
int txw_rubi(Object* self) { return textmethod(self, cmdrubi); }

int txw_cleartext(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(0)) return 0;
    if (!w->sprite) return 0;
    w->dropcommands();
    return 1;
}

int txw_setspeed(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(1)) return 0;
    float speed;
    if (!popfloat(speed)) return 0;
    if (!w->sprite) return 0;
    if (w->idle())
        w->textwindow()->setspeed(speed);
    else
        w->append(cmdspeed, true)->speed = speed;
    return 1;
}

int txw_setspace(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(2)) return 0;
    float cs, ls;
    if (!popfloat(ls) || !popfloat(cs)) return 0;
    if (!w->sprite) return 0;
    w->textwindow()->setspacing(ftoi(cs), ftoi(ls));
    return 1;
}

int txw_showall(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(0)) return 0;
    if (!w->sprite) return 0;
    w->runall();
    return 1;
}

int txw_refstart(Object* self) {
    MessageWindow* w = win(self);
    // Registered with one parameter, called with two: id and flags.
    if (!popexactcount(2)) return 0;
    float id, flags;
    if (!popfloat(flags) || !popfloat(id)) return 0;
    if (!w->sprite) return 0;
    const auto id16 = static_cast<uint16_t>(ftoi(id) & 0xffff);
    const auto flags16 = static_cast<uint16_t>(ftoi(flags) & 0xffff);
    // Recorded also when idle, so that a reference opened while idle comes
    // back with a load.
    const bool idle = w->idle();
    DisplayCommand* c = w->append(cmdrefstart, !idle);
    c->id = id16;
    c->flags = flags16;
    if (idle) w->openref(id16, flags16);
    return 1;
}

int txw_refend(Object* self) {
    MessageWindow* w = win(self);
    if (!popexactcount(0)) return 0;
    if (!w->sprite) return 0;
    const bool idle = w->idle();
    w->append(cmdrefend, !idle);
    if (idle) w->closerefs();
    return 1;
}
