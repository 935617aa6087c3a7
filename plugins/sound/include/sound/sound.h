// The sound plug-in's script types: Sound, CD and DMusic, and the pieces
// their handlers share.
#pragma once
#include <cstdint>
#include <string>

#include "common/handlers.h"
#include "engine/object.h"
#include "jz3/app.h"

class jz3SoundBuffer;
class jz3DMusic;
class MethodDescriptor;

// The longest path the types keep or hand on: 259 characters and the
// terminator.
constexpr size_t soundpathsize = 260;

// One sound effect or audio file with a per-tick volume fade.
class Sound : public Object {
public:
    jz3SoundBuffer* buffer = nullptr;     // owned; none until a load or restore
    char filename[soundpathsize] = {};    // as the script gave it, relative to the app folder
    int32_t volume = 0;                   // hundredths of a decibel: 0 full, -10000 silent
    int32_t fadestep = 0;                 // volume change per tick; 0: no fade
    // A play was started since the last load (or the sound was restored):
    // until then the record carries no repeats.
    int32_t played = 0;

    Sound() { typename_ = "Sound"; }
    ~Sound() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    void update() override;

    // Loads the file into the buffer (made when missing), or empties it
    // when the name or its path does not fit.
    void loadfile(const std::string& name);

    static MethodDescriptor* methods;
};

class CD;

// The hidden window that receives the completion notices of one CD's plays.
class CDNotifyWindow : public jz3Window {
public:
    CD* cd = nullptr;
    plat::lresult wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) override;
};

// One audio track of the CD, with repeats driven by the completion notices.
class CD : public Object {
public:
    CDNotifyWindow window;
    int32_t playing = 0;    // a play of this object is under way
    int32_t track = 0;      // the current play's track
    int32_t remaining = 0;  // plays still to start after the current one; negative: without end

    // The live CD objects; the device is open while there are any.
    static int opencount;

    CD();
    ~CD() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    void update() override;

    // Sends the play of the current track, with this object's window for
    // the notice.
    void playtrack();

    static MethodDescriptor* methods;
};

// One music segment.
class DMusic : public Object {
public:
    jz3DMusic* music = nullptr;         // owned; none until a load or restore
    char filename[soundpathsize] = {};  // as the script gave it

    DMusic() { typename_ = "DMusic"; }
    ~DMusic() override;
    int callmethod(int index) override;
    int savestate(plat::file* f) override;
    const uint8_t* loadstate(const uint8_t* p, const uint8_t* end) override;
    void update() override;

    void loadfile(const std::string& name);

    static MethodDescriptor* methods;
};

// ---- Handlers --------------------------------------------------------------

int sound_load(Object* self);
int sound_play(Object* self);
int sound_stop(Object* self);
int sound_setvolume(Object* self);
int sound_fade(Object* self);
int cd_play(Object* self);
int cd_stop(Object* self);
int cd_getcdname(Object* self);
int dmusic_load(Object* self);
int dmusic_play(Object* self);
int dmusic_stop(Object* self);
int dmusic_setvolume(Object* self);

// At plug-in unload: the notify windows' class goes.
void cd_unregisterclass();

// ---- Shared pieces (records.cpp) --------------------------------------------

// A count for the library's play, whose repeat is count - 1: the lowest
// int would overflow there, and any count of 0 or less plays without end.
int playcount(int count);

// The name into a file name field (it fits: fitapppath said so for the
// 260-byte buffers).
void setfilename(char (&field)[soundpathsize], const std::string& name);

// The record of a Sound or DMusic: the name length n, and when n > 0 the n
// bytes of the name and the repeat count (all integers 32-bit).
int writenamerecord(plat::file* f, const char* name, bool loaded, int32_t repeat);
// Reads it: name empty for n = 0.  Null when the record is short, or n is
// more than a file name holds.
const uint8_t* readnamerecord(const uint8_t* p, const uint8_t* end, std::string& name, int32_t& repeat);
