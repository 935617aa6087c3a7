// The instruction set: one mnemonic per opcode with its operand kinds.
#include "tqasm/tqasm.h"

#include <array>

namespace tqasm {
namespace {

// In each arithmetic, comparison and logic pair the first opcode takes a
// second variable, the second a float constant.
constexpr std::array<opinfo, 48> table{{
    {"decl", 0, "b"},
    {"declref", 1, "b"},
    {"pushv", 16, "v"},
    {"pushf", 17, "f"},
    {"pushcopy", 18, "v"},
    {"pushs", 19, "s"},
    {"pop", 21, "v"},
    {"pop2", 22, "v"},
    {"pushframe", 32, ""},
    {"popframe", 33, ""},
    {"popframe2", 34, ""},
    {"assign", 48, "vv"},
    {"setf", 49, "vf"},
    {"sets", 50, "vs"},
    {"add", 65, "vv"},
    {"addf", 66, "vf"},
    {"sub", 67, "vv"},
    {"subf", 68, "vf"},
    {"mul", 69, "vv"},
    {"mulf", 70, "vf"},
    {"div", 71, "vv"},
    {"divf", 72, "vf"},
    {"rem", 73, "vv"},
    {"remf", 74, "vf"},
    {"eq", 80, "vv"},
    {"eqf", 81, "vf"},
    {"ne", 82, "vv"},
    {"nef", 83, "vf"},
    {"gt", 84, "vv"},
    {"gtf", 85, "vf"},
    {"lt", 86, "vv"},
    {"ltf", 87, "vf"},
    {"ge", 88, "vv"},
    {"gef", 89, "vf"},
    {"le", 90, "vv"},
    {"lef", 91, "vf"},
    {"and", 96, "vv"},
    {"andf", 97, "vf"},
    {"or", 98, "vv"},
    {"orf", 99, "vf"},
    {"jmp", 112, "f"},
    {"jz", 113, "vf"},
    {"callf", 128, "b"},
    {"callm", 144, "vb"},
    {"call", 160, "f"},
    {"callmain", 162, "f"},
    {"end", 176, ""},
    {"end2", 177, ""},
}};

}  // namespace

std::span<const opinfo> opcodes() { return table; }

const opinfo* findopcode(std::string_view name) {
    for (const opinfo& op : table)
        if (name == op.name) return &op;
    return nullptr;
}

int varwidth(double version) { return version >= 2.4 ? 3 : 2; }

}  // namespace tqasm
