// The message-window plug-in's script types: the message window "TXW", an
// Image whose sprite is a text window and whose text and style calls queue
// up while it types, and the text button "CS", an Image with a caption.
#pragma once
#include <cstdint>
#include <string>

#include "common/textwindow.h"
#include "engine/image.h"
#include "jz3/listnode.h"

namespace plat {
class file;
struct module;
class ByteReader;
}  // namespace plat
using plat::ByteReader;
class MessageWindow;

// Kinds of display commands, also their numbers in save records.
enum : uint32_t {
    cmdsettext = 0,
    cmdaddtext = 1,
    cmdtextcolor = 2,
    cmdspeed = 3,
    cmdsetfont = 4,
    cmdrubifont = 5,
    cmdrubi = 6,
    cmdrefstart = 7,
    cmdrefend = 8,
    cmdkinds = 9,
};

// One queued step of a message window.  Texts and ruby are typing commands:
// the queue stops at each until it has been typed; the others are chaining
// commands, run together with what follows them.
class DisplayCommand : public jz3ListNode {
public:
    uint32_t kind = 0;
    MessageWindow* window = nullptr;  // not owned
    std::string text;                 // settext, addtext, rubi (base), setfont, rubifont (path)
    std::string rubytext;             // rubi
    uint8_t r = 0, g = 0, b = 0;      // textcolor
    float speed = 0;                  // speed
    uint16_t id = 0, flags = 0;       // refstart

    DisplayCommand(uint32_t kind, MessageWindow* window) : kind(kind), window(window) {}
    ~DisplayCommand() override;

    static bool istyping(uint32_t kind) { return kind == cmdsettext || kind == cmdaddtext || kind == cmdrubi; }

    // Runs the command on its window and gives the command to run next.
    // With immediate 0 a chaining command goes on with the commands after
    // it up to and including the next typing command (in a loop, so a long
    // queue of style commands takes no stack); with immediate set it runs
    // alone.  *out holds the kind of the last command run that sets it
    // (speed does not).
    DisplayCommand* run(int* out, int immediate);
    // A typing command whose text a later settext clears: it is finished
    // without being drawn (the restore's replay of pages nobody sees).
    void pass();
    // The payload in save-record form, after the kind.
    void savestate(std::string& rec) const;
    // Reads the payload; false when it is short.
    bool loadstate(ByteReader& in);

private:
    void perform(int* out);
};

class MessageWindow : public Image {
public:
    int32_t visible = 1;                   // drawn only while non-zero
    DisplayCommand* commands = nullptr;    // owned, oldest first
    DisplayCommand* nextcommand = nullptr; // the next command to run, or none
    uint8_t fill[3] = {0, 0, 0};           // the background colour
    // Set while a restore replays the saved commands: references open their
    // regions but register no event (the saved entries come back with the
    // slot's own event records).
    int32_t replaying = 0;

    MessageWindow();
    ~MessageWindow() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    // Per tick: the move step, the typing step, and the queue when the
    // window has nothing left to type.  Busy while typing or commands wait.
    void update() override;
    int render(int param) override;
    jz3Sprite* makesprite() override;

    TextWindowSprite* textwindow() const { return static_cast<TextWindowSprite*>(sprite); }
    // Nothing left to type (a window without a sprite is idle too).
    bool idle() const { return !sprite || textwindow()->isfinished(); }

    // Loads the background from an image file of the app folder; the name,
    // fromfile, share and colour key are kept only when it loaded.
    int loadbackground(const char* name, int share, int colorkey);
    // A new command of that kind for the list.  Queued: appended, and the
    // next command when none is pending.  Not queued (a call run at once on
    // an idle window): recorded after the commands that have run and before
    // the pending ones (a load can leave some), so that a later load brings
    // it back and the queue never runs it again.
    DisplayCommand* append(uint32_t kind, bool queue);
    // Every pending command typed out in full, in order; idle after it.
    void runall();
    // Pending commands run without typing, the window emptied, the list
    // dropped.
    void dropcommands();
    void deletecommands();
    // A reference: a region at the cursor, and from language version 2.2
    // an event entry of this plug-in whose handler address is the id (one
    // per window, id and registering module).  1.
    int openref(uint32_t id, uint16_t flags);
    int closerefs();

    static MethodDescriptor* methods;
};

class TextButton : public Image {
public:
    jz3Sprite* caption = nullptr;  // owned; the caption layer
    char* captiontext = nullptr;   // owned
    int32_t captionx = 0;
    int32_t captiony = 0;

    TextButton();
    ~TextButton() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    int render(int param) override;
    // The caption's area goes with the button's, also when the caption is
    // larger than a button made again smaller.
    int clear() override;
    int setposition(float x, float y) override;

    // The caption layer at the button's size and place, made once.
    void makecaption();

    static MethodDescriptor* methods;
};

// The plug-in's shown windows and the visibility windows take when they
// are rendered.
void addshown(MessageWindow* w);
void removeshown(MessageWindow* w);
bool isshown(const MessageWindow* w);
extern int32_t defaultvisible;
// This plug-in's module handle, the owner of its reference events.
plat::module* txwsmodule();

// The data block of a reference event: it begins with its window, as every
// object's event data does.  Allocated with std::malloc.
struct RefEventData {
    MessageWindow* window;
    uint32_t id;
};

// Method handlers.
int txw_create(Object* self);
int txw_load(Object* self);
int txw_render(Object* self);
int txw_clear(Object* self);
int txw_setfont(Object* self);
int txw_settextcolor(Object* self);
int txw_fill(Object* self);
int txw_settext(Object* self);
int txw_addtext(Object* self);
int txw_cleartext(Object* self);
int txw_setspeed(Object* self);
int txw_setspace(Object* self);
int txw_showall(Object* self);
int txw_setrubifont(Object* self);
int txw_rubi(Object* self);
int txw_refstart(Object* self);
int txw_refend(Object* self);
int cs_settext(Object* self);


extern "C" {
int showmsgboxes();
int checkevent(EventEntry* entry);
int saveeventdata(plat::file* f, EventEntry* entry);
int32_t loadeventdata(const uint8_t* p, const uint8_t* end, EventEntry* entry);
void deleteeventdata(void* data);
}
