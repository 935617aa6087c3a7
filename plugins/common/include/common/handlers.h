// The handler kit: what every plug-in's method and function handlers use to
// take their arguments, to keep texts and to name an app's files.
//
// A handler is called with its arguments on the stack, pushed first to
// last, and the argument count on top.  It pops the count first, by one of
// the two count protocols below, then the arguments last first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/convert.h"

class Object;

// ---- The argument count --------------------------------------------------

// The exact protocol: the count as the script pushed it must equal
// `expected` (a count of 1.5 is not 1).  A mismatch fails silently.  The
// global functions use it, and the methods of Sound, CD, DMusic, Module and
// Display and the own methods of Clickable, Edit, the message window and
// the text button.
bool popexactcount(int expected);

// The checked protocol of the Image family: the count is truncated and
// compared with checkargcount, which shows the count message
// "引数の数が違います(<type>.<method>)" on a mismatch.
bool popargcount(int expected, const char* type, const char* method);
// The same naming the object's own type ("" without an object).
bool popargcount(Object* self, int expected, const char* method);

// ---- The arguments --------------------------------------------------------

// Pops one argument into v; false when pop failed.  popint truncates the
// number and saturates (see ftoi).
bool popfloat(float& v);
bool popint(int32_t& v);
bool poptext(std::string& v);
// Pushes a new Number holding v (a handler's result or a check's value).
int pushnumber(float v);

// The low byte of a script number taken as an integer: colour components
// and other byte-sized values wrap rather than clamp.
inline uint8_t lowbyte(float v) { return static_cast<uint8_t>(ftoi(v) & 0xff); }

// ---- Owned texts ------------------------------------------------------------

// A new[]-allocated copy of s, or null when s is null: null stays null.
// (The text window keeps "" for a null text; it says so where it copies.)
char* copytext(const char* s);
// Replaces an owned field with a copy of s, freeing the old text after the
// copy is made (s may be the field itself); a null s leaves the field null.
void setownedtext(char*& field, const char* s);
inline void setownedtext(char*& field, const std::string& s) { setownedtext(field, s.c_str()); }

// ---- An app's files -------------------------------------------------------

// "<app folder><name>", the form of every data path of an app: the running
// app's folder as the host set it ("" without a Process), then the name as
// it is (null adds nothing).
std::string apppath(const char* name);
// The same, for a name that goes into a buffer of `size` bytes with its
// terminator: false when the name or the joined path does not fit.
bool fitapppath(const std::string& name, std::string& path, size_t size);
// A font file as a script names it: the empty name stays empty (the default
// font), any other is joined to the app folder.
std::string fontpath(const std::string& name);
