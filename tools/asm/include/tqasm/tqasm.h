// Module assembler: builds compiled script modules, object lists, version
// files and app descriptions from a readable text form.  Tests link the
// library to build fixtures in memory; the tqasm program builds the demo app.
//
// Source form (one statement per line, ';' starts a comment):
//
//   .version 2.4          language version: the header double, and the width
//                         of variable indexes (one byte below 2.4, 16 bits from 2.4)
//   .reserved 0           the header's reserved 32-bit word (default 0)
//   .noheader             emit no 12-byte header (for truncated fixtures)
//   .types Number String  names for type numbers: position k is type k
//   .funcs save load      names for function numbers: position k is function k
//   .byte 1, 2, 0xff      raw bytes
//   .bytes 9e9d9c         raw bytes as hex digits (spaces allowed)
//   name:                 a label: the code offset of the next byte
//
// Operands:
//   b   integer 0-255, or a name from .types (decl, declref) or .funcs
//       (callf, invokef)
//   f   float literal (1.5, -0.0, inf, nan) or a label (its code offset)
//   s   "text" with escapes \\ \" \n \r \t \0 and \xHH (a raw byte);
//       encoded as a 32-bit length and the bytes, each inverted
//   v   frame:index  with frame  g (255, the globals), main (254),
//       mod (253, the running module's frame) or a number 0-255 (that many
//       frames back from the current one; 0 is the current frame)
//
// Instructions (opcode, operands):
//   decl b (0)   declref b (1)   pushv v (16)   pushf f (17)   pushcopy v (18)
//   pushs s (19)   pop v (21)   pop2 v (22)   pushframe (32)   popframe (33)
//   popframe2 (34)   assign v v (48)   setf v f (49)   sets v s (50)
//   add v v (65)  addf v f (66)  sub (67)  subf (68)  mul (69)  mulf (70)
//   div (71)  divf (72)  rem (73)  remf (74)  eq (80)  eqf (81)  ne (82)
//   nef (83)  gt (84)  gtf (85)  lt (86)  ltf (87)  ge (88)  gef (89)
//   le (90)  lef (91)  and (96)  andf (97)  or (98)  orf (99)
//   jmp f (112)   jz v f (113)   callf b (128)   callm v b (144)
//   call f (160)   callmain f (162)   end (176)   end2 (177)
//
// Calling helpers: push each argument first to last, then the count as a
// Number constant, then call.  An argument is a variable (pushed as the
// variable itself), copy(frame:index) (a Number copy), a float or a string.
//   invokef    function, args...      -> callf function
//   invokem    v, method, args...     -> callm v method
//   invoke     label, args...         -> call label
//   invokemain label, args...         -> callmain label
//
// Strings in the source are UTF-8 and are written as CP932.  Errors are
// reported as "line N: message", one per line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tqasm {

struct result {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string error;  // empty when ok; otherwise one "line N: ..." per line
};

// How the text of string operands in a source is encoded.  utf8 converts it
// to CP932; cp932 copies the bytes unchanged (for callers whose literals are
// already CP932).
enum class encoding { utf8, cp932 };

// Assemble a module.  The result holds the whole file (header and code).
result assemble(std::string_view source, encoding strings = encoding::utf8);
result assemble(std::u8string_view source);

// Operand kinds of each opcode: 'b' byte, 'f' float, 's' string, 'v' variable.
struct opinfo {
    const char* name;
    uint8_t code;
    const char* operands;
};
std::span<const opinfo> opcodes();
const opinfo* findopcode(std::string_view name);

// Width in bytes of a variable operand at a language version.
int varwidth(double version);

// The object list: type names, then function names (each list at most 255),
// as the bytes given (already CP932).
result objlst(const std::vector<std::string>& types, const std::vector<std::string>& functions);

// The version file: the version double, then the reserved word.
std::vector<uint8_t> tqver(double version, uint32_t reserved = 0);

// The app description: title, two text lines and an optional home-page URL,
// one whitespace-free token per line (the menu reads them as tokens; the run
// scene takes the first line as the window title).  Lines end in CR LF.
result infotxt(std::string_view title, std::string_view text1, std::string_view text2,
               std::string_view url = {});

// UTF-8 to CP932; false when the text is not valid UTF-8 or has a character
// that CP932 cannot represent.
bool tocp932(std::string_view utf8, std::string& out);

// Write bytes to a file; false with a message in error on failure.
bool writefile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tqasm
