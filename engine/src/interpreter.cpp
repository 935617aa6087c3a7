// The bytecode interpreter: runs the current call of a module until the call
// ends, waits or yields, a stop flag is set, or an instruction fails.
//
// Every instruction is decoded whole, with every operand checked against the
// end of the code, before it executes; the call's pc then already points at
// the next instruction.  So a failing instruction leaves the pc behind it and
// the next resume never decodes operand bytes as opcodes, and a truncated
// instruction at the end of the code fails without reading past it.
//
// Calls run nested: the call opcodes enter the interpreter again for the new
// call, and a call's end resumes its caller by entering the interpreter on the
// caller's module (Process::call, Process::endcall).  Entered straight from
// one of those while a run of the same module is in progress a level above,
// that run would go on with the same call right after the nested one returns
// anyway; so the nested entry hands the work back to it instead of nesting
// (see the start of ModuleRecord::run).  A loop of script calls thus runs
// flat however many calls it makes in one tick, and only real nesting
// (modules started from a method, a call into another module) takes C++
// stack, which maxcalldepth bounds.
#include <cstring>
#include <string>

#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/object.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "engine/watchdog.h"
#include "interpreter_internal.h"
#include "platform/modules.h"
#include "platform/msgbox.h"

namespace interp {
int64_t* instructionbudget = nullptr;
}

namespace {

using namespace interp;

// A run in progress in this copy of the engine, innermost last.
struct ActiveRun {
    ModuleRecord* module;
    ActiveRun* outer;
    // Set while the run is inside Process::call, Process::callmain or
    // Process::endcall, the places that enter the interpreter for a call
    // this run would otherwise go on with itself.
    int handing = 0;
    // The interpreter has been entered since handing was set.
    int entered = 0;
    // A nested entry left the current call to this run.
    int resumed = 0;
};
ActiveRun* innermost = nullptr;

struct RunGuard {
    ActiveRun run;
    Process* process;
    RunGuard(ModuleRecord* m, Process* p) : run{m, innermost}, process(p) {
        innermost = &run;
        ++process->calldepth;
    }
    ~RunGuard() {
        innermost = run.outer;
        --process->calldepth;
    }
};

// A variable operand: frame selector and index.
struct VarRef {
    uint8_t selector;
    uint16_t index;
};

// A decoded instruction (only the fields of its operand layout are set).
struct Instruction {
    uint8_t op;
    uint8_t byte;                // b
    float number;                // f
    VarRef a, b;                 // v, v
    const uint8_t* text;         // s: the stored (inverted) bytes
    uint32_t textlength;
};

constexpr Layout layoutfor(uint8_t op) {
    switch (op) {
    case opdeclare: case opdeclareref: case opcallfunction: return lbyte;
    case oppushvar: case oppushcopy: case oppop: case oppop2: return lvar;
    case oppushfloat: case opjump: case opcall: case opcallmain: return lfloat;
    case oppushstring: return lstring;
    case opassign: return lvarvar;
    case opsetfloat: case opjumpzero: return lvarfloat;
    case opsetstring: return lvarstring;
    case opcallmethod: return lvarbyte;
    default: break;
    }
    // The arithmetic, comparison and logic pairs: the first opcode of each
    // pair takes a second variable, the second a float.
    if (op >= opadd && op <= opremf) return ((op - opadd) & 1) ? lvarfloat : lvarvar;
    if (op >= opeq && op <= oplef) return ((op - opeq) & 1) ? lvarfloat : lvarvar;
    if (op >= opand && op <= oporf) return ((op - opand) & 1) ? lvarfloat : lvarvar;
    return lnone;
}

struct LayoutTable {
    Layout v[256];
    constexpr LayoutTable() : v{} {
        for (int i = 0; i < 256; ++i) v[i] = layoutfor(static_cast<uint8_t>(i));
    }
};
constexpr LayoutTable layouts;

// Bytes of the fixed operands of a layout (a string's length word, not its
// text), with one-byte and with 16-bit variable indexes.
constexpr uint8_t fixedbytes[2][lcount] = {
    {0, 1, 4, 2, 4, 4, 6, 6, 3},
    {0, 1, 4, 3, 4, 6, 7, 7, 4},
};

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float lef32(const uint8_t* p) {
    uint32_t u = le32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline VarRef readvar(const uint8_t*& p, bool wide) {
    VarRef v;
    v.selector = p[0];
    if (wide) {
        v.index = static_cast<uint16_t>(p[1] | (p[2] << 8));
        p += 3;
    } else {
        v.index = p[1];
        p += 2;
    }
    return v;
}

// Decodes the instruction at p, never reading at or past end.  On success
// next is the address of the following instruction; false when the
// instruction does not fit before end.
[[gnu::always_inline]] inline bool decode(const uint8_t* p, const uint8_t* end, Instruction& in, bool wide, const uint8_t*& next) {
    in.op = *p++;
    const Layout l = layouts.v[in.op];
    if (static_cast<size_t>(end - p) < fixedbytes[wide][l]) return false;
    switch (l) {
    case lnone: break;
    case lbyte: in.byte = *p++; break;
    case lfloat: in.number = lef32(p); p += 4; break;
    case lvar: in.a = readvar(p, wide); break;
    case lvarvar: in.a = readvar(p, wide); in.b = readvar(p, wide); break;
    case lvarfloat: in.a = readvar(p, wide); in.number = lef32(p); p += 4; break;
    case lvarbyte: in.a = readvar(p, wide); in.byte = *p++; break;
    case lstring:
    case lvarstring: {
        if (l == lvarstring) in.a = readvar(p, wide);
        // A length of 0 or less is the empty string.
        int32_t n = static_cast<int32_t>(le32(p));
        p += 4;
        in.text = p;
        in.textlength = 0;
        if (n > 0) {
            if (static_cast<size_t>(end - p) < static_cast<uint32_t>(n)) return false;
            in.textlength = static_cast<uint32_t>(n);
            p += n;
        }
        break;
    }
    case lcount: break;
    }
    next = p;
    return true;
}

std::string decodetext(const Instruction& in) {
    std::string s(in.textlength, '\0');
    for (uint32_t i = 0; i < in.textlength; ++i) s[i] = static_cast<char>(~in.text[i]);
    return s;
}

// Type checks compare names byte for byte.  A run remembers the name string
// it last found to spell "Number", so that most checks are one pointer
// comparison; the plug-ins that own the strings stay loaded while a run is
// in progress.
struct NumberName {
    const char* known = nullptr;
    bool is(const Object* o) {
        if (!o) return false;
        const char* t = o->typename_;
        if (t && t == known) return true;
        if (!t || std::strcmp(t, "Number") != 0) return false;
        known = t;
        return true;
    }
};

// The frames as the variable operands see them.  The frame list changes only
// through frame and call opcodes and through plug-in calls, after which the
// run drops what it knows.
struct Frames {
    Process* process;
    VariableFrame* current = nullptr;
    int count = -1;  // -1: not known

    void forget() { count = -1; }
    void learn() {
        count = 0;
        current = nullptr;
        for (VariableFrame* f = process->frames; f; f = static_cast<VariableFrame*>(f->next)) {
            current = f;
            ++count;
        }
    }
    VariableFrame* select(ModuleRecord* module, uint8_t selector) {
        switch (selector) {
        case selectglobals: return process->frames;
        case selectmain: return process->frames ? static_cast<VariableFrame*>(process->frames->next) : nullptr;
        case selectmodule: return module->frame;
        default: break;
        }
        if (count < 0) learn();
        if (selector == 0) return current;
        if (selector >= count) return nullptr;
        return static_cast<VariableFrame*>(process->frames->nth(count - 1 - selector));
    }
    VariableFrame* last() {
        if (count < 0) learn();
        return current;
    }
};

// The variable an operand names, or null when it does not resolve.  A
// variable whose object has no type name is reported and used as found.
[[gnu::noinline, gnu::cold]] void showunknowntype() { plat::messagebox(textunknowntype, captionok); }

[[gnu::always_inline]] inline Object* variableof(Frames& frames, ModuleRecord* module, VarRef v,
                                                VariableFrame** where = nullptr) {
    VariableFrame* f = v.selector == selectmodule ? module->frame : frames.select(module, v.selector);
    if (where) *where = f;
    if (!f) return nullptr;
    jz3ListNode* n = f->variables;
    for (uint32_t i = v.index; n && i; --i) n = n->next;
    if (!n) return nullptr;
    Object* o = static_cast<VariableNode*>(n)->object;
    if (o && !o->typename_) showunknowntype();
    return o;
}

// What an object finally denotes (Object::resolve without the call for the
// common case of no reference).
inline Object* resolved(Object* o) { return o->referent ? o->resolve() : o; }

constexpr float truth(bool b) { return b ? 1.0f : 0.0f; }

// Remainder of the integer division of the truncated values, with the
// dividend's sign.  A divisor of 0 and the one quotient that does not fit
// (INT_MIN by -1) give 0.
float intremainder(float a, float b) {
    int32_t x = ftoi(a), y = ftoi(b);
    if (y == 0 || y == -1) return 0.0f;
    return static_cast<float>(x % y);
}

// The number a resolved operand holds, when it is a Number.
[[gnu::always_inline]] inline bool numberof(NumberName& number, Object* o, Number*& out) {
    Object* r = resolved(o);
    if (!number.is(r)) return false;
    out = static_cast<Number*>(r);
    return true;
}

// Makes the temporaries of the constant opcodes: an object of the app's
// type of that name, created by the plug-in that registered it (as
// createobjectbyname does).  The type and its plug-in's createobject export
// are looked up once per run; neither the app's types nor the plug-ins
// change while a run is in progress.
struct Maker {
    const char* name;
    bool looked = false;
    const char* entryname = nullptr;
    createobjectproc make = nullptr;

    Object* create(Process* p) {
        if (!looked) {
            looked = true;
            for (UsedTypeNode* t = p->types; t; t = static_cast<UsedTypeNode*>(t->next)) {
                if (!t->entry || !sametypename(t->entry->typename_, name)) continue;
                if (t->entry->module)
                    make = reinterpret_cast<createobjectproc>(plat::getprocaddress(t->entry->module, "createobject"));
                entryname = t->entry->typename_;
                break;
            }
        }
        return make ? make(entryname) : nullptr;
    }

    // A new temporary pushed with kind, its value set from raw data or
    // copied from another object.
    int push(Process* p, int32_t kind, const void* value, Object* from) {
        Object* o = create(p);
        if (!o) return 0;
        if (from) o->assign(from);
        else o->setvalue(value);
        if (!::push(o, kind)) {
            delete o;
            return 0;
        }
        return 1;
    }
};

// True when the call stack already holds as many calls as a script may nest.
bool callstackfull(Process* p) {
    int n = 0;
    for (jz3ListNode* c = p->callstack; c; c = c->next)
        if (++n >= maxcalldepth) return true;
    return false;
}

// True when call is the first call of module main: the one right above
// general's own call at the bottom of the call stack.
bool ismaincall(Process* p, ModuleRecord* m, CallFrame* call) {
    CallFrame* bottom = p->callstack;
    return bottom && bottom->next == call && bottom->module && bottom->module->isgeneral && !m->isgeneral &&
           m->name && std::strcmp(m->name, "main") == 0;
}

// What the end handling asks of the run loop.
enum : int { endfailed = 0, enddone = 1, endgoon = 2 };

// An instruction of the arithmetic, comparison and logic family.
using FamilyOp = float (*)(float, float);
constexpr float add(float a, float b) { return a + b; }
constexpr float subtract(float a, float b) { return a - b; }
constexpr float multiply(float a, float b) { return a * b; }
constexpr float divide(float a, float b) { return a / b; }
constexpr float equal(float a, float b) { return truth(a == b); }
constexpr float unequal(float a, float b) { return truth(a != b); }
constexpr float greater(float a, float b) { return truth(a > b); }
constexpr float less(float a, float b) { return truth(a < b); }
constexpr float notless(float a, float b) { return truth(a >= b); }
constexpr float notgreater(float a, float b) { return truth(a <= b); }
float both(float a, float b) { return truth(ftoi(a) != 0 && ftoi(b) != 0); }
float either(float a, float b) { return truth(ftoi(a) != 0 || ftoi(b) != 0); }

// The state of one run of a module's code: the current call, what the run
// knows of the frames and types, and the steps the instructions share.
class RunState {
public:
    RunState(ModuleRecord* module, Process* p, ActiveRun& me)
        : module(module), p(p), me(me), cf(p->currentcall()), frames{p} {
        clear = !(p->exitflag || p->oldmodules || p->unloading || cf->waiting || p->yield);
    }

    ModuleRecord* const module;
    Process* const p;
    ActiveRun& me;
    CallFrame* cf;
    Frames frames;
    NumberName number;
    Maker numbers{"Number"}, strings{"String"};
    // No stop flag is set and the call does not wait, as of the last check
    // (a run may start on a waiting call; it then stops after one
    // instruction).
    bool clear;

    // Enters a call or a return through one of the places that would run
    // the interpreter for a call this run goes on with itself.
    template <class F>
    int handover(F&& enter) {
        me.handing = 1;
        me.entered = 0;
        me.resumed = 0;
        int r = enter();
        me.handing = 0;
        return r;
    }

    // The end of the current call's code.
    int endhandling() {
        if (p->unloading) return enddone;
        if (module->isgeneral && p->callstack == cf) {
            // General's own code has ended: the persistent globals are read
            // and main starts.  General's call stays first on the stack.
            if (!p->readgeneral()) return endfailed;
            ModuleRecord* main = p->openmodule("main", nullptr, 1);
            if (!main) return endfailed;
            return p->runmodule(main) ? enddone : endfailed;
        }
        if (ismaincall(p, module, cf)) {
            // Main's own code has ended: the app is over, as though it had
            // called exit.
            p->exit();
            return enddone;
        }
        int r = handover([&] { return p->endcall(); });
        if (me.resumed) {
            me.resumed = 0;
            return r ? endgoon : endfailed;
        }
        return r ? enddone : endfailed;
    }

    // End handling, then either the result of the run (0 or 1) or -1 when
    // the caller's call goes on in this run.
    int ending() {
        int e = endhandling();
        if (e != endgoon) return e;
        cf = p->currentcall();
        frames.forget();
        if (p->exitflag || p->oldmodules) return 1;
        if (!cf || p->unloading || cf->waiting || p->yield || cf->module != module) return 1;
        clear = true;
        return -1;
    }

    // The global check after an assignment-like instruction: a change of one
    // of general's globals is persisted.  An object that a variable operand
    // named in a frame other than frame 0, and that was not reached through
    // a reference, is no global (every object is held by one variable), so
    // the lookup among the globals is spared for it.
    int persist(Object* changed, Object* named, VariableFrame* where) {
        if (changed == named && where != p->frames) return 1;
        return globalcheck(p, changed);
    }

    // The variable an operand names, or null.
    Object* variable(VarRef v, VariableFrame** where = nullptr) { return variableof(frames, module, v, where); }

    // An instruction of the arithmetic, comparison and logic family: each
    // variable operand must be a Number, and so must what it resolves to.
    // The result goes into what a resolves to.
    int family(const Instruction& in, FamilyOp op) {
        VariableFrame* where;
        Object* a = variable(in.a, &where);
        if (!a || !number.is(a)) return 0;
        float bv = in.number;
        if (layouts.v[in.op] == lvarvar) {
            Object* b = variable(in.b);
            Number* rb;
            if (!b || !number.is(b) || !numberof(number, b, rb)) return 0;
            bv = rb->value;
        }
        Number* ra;
        if (!numberof(number, a, ra)) return 0;
        ra->value = op(ra->value, bv);
        return persist(ra, a, where);
    }
};

}  // namespace

namespace interp {

Layout layoutof(uint8_t op) { return layouts.v[op]; }

const char* operandkinds(Layout layout) {
    switch (layout) {
    case lnone: return "";
    case lbyte: return "b";
    case lfloat: return "f";
    case lvar: return "v";
    case lstring: return "s";
    case lvarvar: return "vv";
    case lvarfloat: return "vf";
    case lvarstring: return "vs";
    case lvarbyte: return "vb";
    case lcount: break;
    }
    return "";
}

}  // namespace interp

int ModuleRecord::run() {
    Process* p = process;
    if (!p || !code) return 0;

    // Entered from a call or a return that a run of this module a level up
    // is handing over: that run goes on with the current call itself.
    if (ActiveRun* in = innermost; in && in->handing && !in->entered) {
        in->entered = 1;
        for (ActiveRun* r = in; r && r->handing; r = r->outer) {
            if (r->module != this) continue;
            CallFrame* c = p->currentcall();
            if (c && c->module == this) {
                r->resumed = 1;
                return 1;
            }
            break;
        }
    }

    CallFrame* current = p->currentcall();
    if (!current || current->module != this) return 1;
    if (p->calldepth >= maxcalldepth) return 0;
    RunGuard guard(this, p);
    RunState run(this, p, guard.run);
    CallFrame*& cf = run.cf;
    const bool wide = p->version >= 2.4;

    for (;;) {
        if (cf->pc >= size) {
            int e = run.ending();
            if (e >= 0) return e;
            continue;
        }
        if (instructionbudget) {
            if (*instructionbudget <= 0) return 1;
            --*instructionbudget;
        }
        if (!watchstep(p)) return 0;

        Instruction in;
        const uint8_t* next;
        if (!decode(code + cf->pc, code + size, in, wide, next)) {
            // A truncated instruction: nothing after it can be decoded.
            cf->pc = size;
            showbroken(name);
            return 0;
        }
        cf->pc = static_cast<uint32_t>(next - code);

        // Set by instructions that may change the call stack or the frames.
        bool switched = false;
        // Set by instructions that run no code outside the interpreter.
        bool internal = false;
        int ok = 1;
        switch (in.op) {
        case opdeclare:
        case opdeclareref: {
            VariableFrame* f = run.frames.last();
            if (!f) return 0;
            Object* o = createobjectbyindex(in.byte);
            if (!o) return 0;
            o->isref = in.op == opdeclareref ? 1 : 0;
            jz3listappend(f->variables, new VariableNode(o));
            break;
        }
        case oppushvar: {
            Object* v = run.variable(in.a);
            if (!v) return 0;
            ok = push(v, stackvariable);
            break;
        }
        case oppushfloat:
            ok = run.numbers.push(p, stacknumber, &in.number, nullptr);
            break;
        case oppushcopy: {
            Object* v = run.variable(in.a);
            if (!v) return 0;
            ok = run.numbers.push(p, stacknumber, nullptr, resolved(v));
            break;
        }
        case oppushstring: {
            std::string text = decodetext(in);
            ok = run.strings.push(p, stackstring, text.c_str(), nullptr);
            break;
        }
        case oppop:
        case oppop2: {
            VariableFrame* where;
            Object* v = run.variable(in.a, &where);
            if (!v || !pop(v)) return 0;
            ok = run.persist(v, v, where);
            break;
        }
        case oppushframe:
            p->pushframe();
            run.frames.forget();
            internal = true;
            break;
        case oppopframe:
        case oppopframe2:
            p->popframe();
            run.frames.forget();
            internal = true;
            break;
        case opassign: {
            VariableFrame* where;
            Object* a = run.variable(in.a, &where);
            Object* b = run.variable(in.b);
            if (!a || !b) return 0;
            if (a->typename_ != b->typename_ &&
                !sametypename(a->typename_ ? a->typename_ : "", b->typename_ ? b->typename_ : ""))
                return 0;
            if (a->isref && !a->referent) {
                // An unbound reference is bound to the variable itself; a
                // binding that would close a cycle is refused.
                if (!a->bind(b)) return 0;
            } else {
                resolved(a)->assign(resolved(b));
            }
            ok = run.persist(resolved(a), a, where);
            break;
        }
        case opsetfloat:
        case opsetstring: {
            VariableFrame* where;
            Object* v = run.variable(in.a, &where);
            if (!v) return 0;
            Object* r = v->resolve();
            if (in.op == opsetfloat) {
                r->setvalue(&in.number);
            } else {
                std::string text = decodetext(in);
                r->setvalue(text.c_str());
            }
            ok = run.persist(r, v, where);
            break;
        }
        case opjump:
            cf->pc = ftou(in.number);
            internal = true;
            break;
        case opjumpzero: {
            // The variable's own value, not followed through a reference.
            Object* v = run.variable(in.a);
            if (!v || !run.number.is(v)) return 0;
            if (static_cast<Number*>(v)->value == 0.0f) cf->pc = ftou(in.number);
            internal = true;
            break;
        }
        case opcallfunction: {
            auto* n = p->functions ? static_cast<UsedFunctionNode*>(p->functions->nth(in.byte)) : nullptr;
            if (!n || !n->function || !n->function->handler) return 0;
            ok = n->function->handler();
            switched = true;
            break;
        }
        case opcallmethod: {
            VariableFrame* where;
            Object* v = run.variable(in.a, &where);
            if (!v) return 0;
            Object* r = v->resolve();
            ok = r->callmethod(in.byte);
            if (ok) ok = run.persist(r, v, where);
            switched = true;
            break;
        }
        case opcall:
        case opcallmain: {
            // Script calls nest as deep as maxcalldepth at most.
            if (callstackfull(p)) return 0;
            uint32_t target = ftou(in.number);
            ok = run.handover([&] { return in.op == opcall ? p->call(target) : p->callmain(target); });
            run.me.resumed = 0;
            switched = true;
            break;
        }
        case opend:
        case opend2:
            break;
        case opadd: case opaddf: ok = run.family(in, add); break;
        case opsub: case opsubf: ok = run.family(in, subtract); break;
        case opmul: case opmulf: ok = run.family(in, multiply); break;
        case opdiv: case opdivf: ok = run.family(in, divide); break;
        case oprem: case opremf: ok = run.family(in, intremainder); break;
        case opeq: case opeqf: ok = run.family(in, equal); break;
        case opne: case opnef: ok = run.family(in, unequal); break;
        case opgt: case opgtf: ok = run.family(in, greater); break;
        case oplt: case opltf: ok = run.family(in, less); break;
        case opge: case opgef: ok = run.family(in, notless); break;
        case ople: case oplef: ok = run.family(in, notgreater); break;
        case opand: case opandf: ok = run.family(in, both); break;
        case opor: case oporf: ok = run.family(in, either); break;
        default:
            // Any other opcode is a one-byte instruction that does nothing.
            internal = true;
            break;
        }
        if (!ok) return 0;

        if (internal && run.clear) {
            // Nothing outside the interpreter ran, so the flags, the calls
            // and the wait are as the last check found them.
            if (cf->pc < size) continue;
        } else if (switched) {
            cf = p->currentcall();
            run.frames.forget();
        }
        if (p->exitflag || p->oldmodules) return 1;
        if (!cf) return 1;
        const bool isend = in.op == opend || in.op == opend2;
        if (!isend) {
            if (p->unloading || cf->waiting || p->yield) return 1;
            if (cf->module != this) return 1;
            run.clear = true;
            if (cf->pc < size) continue;
        }
        // An end opcode, or the code has run out.
        int e = run.ending();
        if (e >= 0) return e;
    }
}
