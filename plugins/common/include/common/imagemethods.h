// The script methods of Image, shared by every Image-derived type: each
// handler works on whatever Image-derived object it is called on and names
// that object's own type in its messages.  Plug-ins register these same
// handlers under their own method lists.
#pragma once
#include <string>
#include <initializer_list>
#include "common/handlers.h"
#include "engine/image.h"
#include "engine/plugin.h"

int image_create(Object* self);
int image_load(Object* self);
int image_loadalpha(Object* self);
int image_loadanim(Object* self);
int image_setposition(Object* self);
int image_render(Object* self);
int image_clear(Object* self);
int image_textout(Object* self);
int image_setfont(Object* self);
int image_settextcolor(Object* self);
int image_setblend(Object* self);
int image_fill(Object* self);
int image_fade(Object* self);
int image_move(Object* self);
int image_onLclick(Object* self);
int image_onRclick(Object* self);
int image_onmouseover(Object* self);
int image_onmouseleave(Object* self);
int image_screenshot(Object* self);
int image_copy(Object* self);
int image_savebmp(Object* self);

// A file name a script may write (relative to the current directory): a
// bitmap (".bmp" in any case), relative, without a ".." component or a
// drive, reached through no link, inside the current directory, not under
// its plugin folder, and inside an app folder only when it is the running
// app's own (and not its plugin folder).
bool iswritablepath(const char* name);
// Appends a method descriptor with a parameter list given as type names
// (a trailing '&' marks a by-reference parameter).
void addmethod(MethodDescriptor*& list, int index, const char* name, std::initializer_list<const char*> params,
               MethodHandler handler);
