// Private parts of the module loader and the interpreter, shared by the two
// and by their tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/process.h"

namespace interp {

// Opcodes of compiled modules, named as the assembler spells them.
enum : uint8_t {
    opdeclare = 0,       // b t
    opdeclareref = 1,    // b t
    oppushvar = 16,      // v
    oppushfloat = 17,    // f
    oppushcopy = 18,     // v
    oppushstring = 19,   // s
    oppop = 21,          // v
    oppop2 = 22,         // v
    oppushframe = 32,
    oppopframe = 33,
    oppopframe2 = 34,
    opassign = 48,       // v v
    opsetfloat = 49,     // v f
    opsetstring = 50,    // v s
    // The arithmetic, comparison and logic family: in each pair the first
    // opcode takes a second variable (v v), the second a float (v f).
    opadd = 65,
    opaddf = 66,
    opsub = 67,
    opsubf = 68,
    opmul = 69,
    opmulf = 70,
    opdiv = 71,
    opdivf = 72,
    oprem = 73,
    opremf = 74,
    opeq = 80,
    opeqf = 81,
    opne = 82,
    opnef = 83,
    opgt = 84,
    opgtf = 85,
    oplt = 86,
    opltf = 87,
    opge = 88,
    opgef = 89,
    ople = 90,
    oplef = 91,
    opand = 96,
    opandf = 97,
    opor = 98,
    oporf = 99,
    opjump = 112,        // f
    opjumpzero = 113,    // v f
    opcallfunction = 128,  // b
    opcallmethod = 144,  // v b
    opcall = 160,        // f
    opcallmain = 162,    // f
    opend = 176,
    opend2 = 177,
};

// Frame selectors of a variable operand; any other value counts frames back
// from the current one (0 is the current frame).
enum : uint8_t {
    selectmodule = 253,   // the running module's own frame
    selectmain = 254,     // frame 1: once main runs, main's frame
    selectglobals = 255,  // frame 0: general's globals
};

// Operand layout of an opcode: b byte, f float, v variable, s string.
enum Layout : uint8_t { lnone, lbyte, lfloat, lvar, lstring, lvarvar, lvarfloat, lvarstring, lvarbyte, lcount };

// The layout the interpreter decodes for each opcode (an opcode it does not
// know is one byte long).
Layout layoutof(uint8_t op);
// The operand kinds of a layout in the assembler's letters ("vf", "b", ...).
const char* operandkinds(Layout layout);

// Messages of the loader and the interpreter.
extern const char* const captionlanguage;   // "ソラン言語"
extern const char* const textbroken;        // "%sモジュールは壊れています。" without the name
extern const char* const textnewerversion;  // the version notice
extern const char* const textunknowntype;   // "オブジェクトタイプが不明です。"
extern const char* const captionok;         // "OK"

// Shows that a module's file or code is broken (name first, as the message
// reads).
void showbroken(const char* name);

// The loader's checks on a whole module file already in memory: header,
// version, sizes; on success the record takes the buffer (allocated with
// new[]) and gets its code, size and frame.  On failure the buffer is freed
// and the messages have been shown.  The record's name and process are set
// first.  1 on success.
int adoptimage(ModuleRecord* m, Process* p, const char* name, uint8_t* buffer, size_t length,
               VariableFrame* frame, int makeframe);
// The same from bytes the caller keeps (copied).
int loadimage(ModuleRecord* m, Process* p, const char* name, const uint8_t* data, size_t length,
              VariableFrame* frame, int makeframe);

// Frees the interpreter's translation of a module's code (the record is
// deleted, or gets other code).
void dropmodulecode(ModuleRecord* m);

// A bound on the instructions the interpreter executes, for fuzzing and for
// tests that must not run away: while non-null, every instruction takes one
// from the count, and once it is 0 every run stops at once as though the call
// had yielded (result 1).  Null in the program.
extern int64_t* instructionbudget;

// The global check of the assignment-like instructions: when the changed
// object is one of general's globals, the persistent globals are written.
inline int globalcheck(Process* p, Object* o) { return o && p->isglobal(o) ? p->writegeneral() : 1; }

}  // namespace interp
