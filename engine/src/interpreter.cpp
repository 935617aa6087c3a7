// The bytecode interpreter: runs the current call of a module until the call
// ends, waits or yields, a stop flag is set, or an instruction fails.
//
// Each module's code is translated once into instructions of its own
// (ModuleCode), lazily, per byte offset the program counter reaches: an
// instruction is decoded whole through the platform's bounded reader, every
// operand checked against the end of the code, the first time it runs, and
// a jump into the middle of an instruction or a truncated one gets an entry
// of its own.  Program counters
// stay byte offsets (saves and plug-ins see them).  A truncated instruction
// fails without reading past the end; after a failing instruction the pc is
// behind it, so the next resume never decodes operand bytes as opcodes.
//
// Each translated instruction is run by a handler for its opcode and operand
// form, and keeps the variables its operands resolved to as long as the
// frame they were found through is the same frame.  The checks after an
// instruction (stop flags, waits, a changed call) follow only instructions
// that may run code outside the interpreter.  The watch over runs that never
// wait and the test budget count instructions with one decrement each; the
// watch also counts the calls of plug-in functions and methods (watchcall),
// which may take far longer than instructions.
//
// A script call within the running module and the return to a caller in it
// go on in the same run.  Other calls run nested: the call opcodes enter the
// interpreter again for the new call, and a call's end resumes its caller by
// entering the interpreter on the caller's module (Process::call,
// Process::endcall).  Entered straight from
// one of those while a run of the same module is in progress a level above,
// that run would go on with the same call right after the nested one returns
// anyway; so the nested entry hands the work back to it instead of nesting
// (see the start of ModuleRecord::run).  A loop of script calls thus runs
// flat however many calls it makes in one tick, and only real nesting
// (modules started from a method, a call into another module) takes C++
// stack, which maxcalldepth bounds.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/object.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "engine/watchdog.h"
#include "interpreter_internal.h"
#include "platform/bytes.h"
#include "platform/modules.h"
#include "platform/msgbox.h"

namespace interp {
int64_t* instructionbudget = nullptr;
}

const char* const textcalltoodeep = "スクリプトの呼び出しが深すぎます。";

namespace {

// A call past maxcalldepth: the app ends with a word of why, once however
// many runs the failure then unwinds, as a run the watch stops ends it.
[[gnu::noinline, gnu::cold]] int calltoodeep(Process* p) {
    if (!p->exitflag) {
        plat::messagebox(textcalltoodeep, "ソラン言語");
        p->exit();
    }
    return 0;
}

}  // namespace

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

// Reads a variable operand: its frame selector and its index, one byte
// wide before version 2.4 and 16 bits from then on.
bool readvar(plat::ByteReader& r, bool wide, VarRef& v) {
    if (!r.u8(v.selector)) return false;
    if (wide) return r.u16(v.index);
    uint8_t index;
    if (!r.u8(index)) return false;
    v.index = index;
    return true;
}

// Decodes the instruction at the reader's position.  False when the
// instruction does not fit before the end of the code (nothing is read past
// it); on success the reader stands at the following instruction.
bool decode(plat::ByteReader& r, Instruction& in, bool wide) {
    if (!r.u8(in.op)) return false;
    switch (layouts.v[in.op]) {
    case lnone: return true;
    case lbyte: return r.u8(in.byte);
    case lfloat: return r.f32(in.number);
    case lvar: return readvar(r, wide, in.a);
    case lvarvar: return readvar(r, wide, in.a) && readvar(r, wide, in.b);
    case lvarfloat: return readvar(r, wide, in.a) && r.f32(in.number);
    case lvarbyte: return readvar(r, wide, in.a) && r.u8(in.byte);
    case lvarstring:
        if (!readvar(r, wide, in.a)) return false;
        [[fallthrough]];
    case lstring: {
        // A length of 0 or less is the empty string.
        int32_t n;
        if (!r.i32(n)) return false;
        in.text = r.pos();
        in.textlength = 0;
        if (n > 0) {
            if (!r.skip(static_cast<uint32_t>(n))) return false;
            in.textlength = static_cast<uint32_t>(n);
        }
        return true;
    }
    case lcount: break;
    }
    return false;
}

std::string decodetext(const Instruction& in) {
    std::string s(in.textlength, '\0');
    for (uint32_t i = 0; i < in.textlength; ++i) s[i] = static_cast<char>(~in.text[i]);
    return s;
}

// The handler forms of translated instructions: one per opcode and operand
// form.
#define TQ_FORMS(X)                                                                                  \
    X(truncated) X(nop) X(declare) X(pushvar) X(pushfloat) X(pushcopy) X(pushstring) X(pop)         \
    X(pushframe) X(popframe) X(assign) X(setfloat) X(setstring) X(jump) X(jumpzero) X(callfunction) \
    X(callmethod) X(call) X(end)                                                                    \
    X(add) X(addf) X(sub) X(subf) X(mul) X(mulf) X(div) X(divf) X(rem) X(remf)                      \
    X(eq) X(eqf) X(ne) X(nef) X(gt) X(gtf) X(lt) X(ltf) X(ge) X(gef) X(le) X(lef)                   \
    X(and) X(andf) X(or) X(orf)
#define TQ_FORM_ENUM(name) form##name,
enum Form : uint8_t { TQ_FORMS(TQ_FORM_ENUM) formcount };
#undef TQ_FORM_ENUM

Form formof(uint8_t op) {
    switch (op) {
    case opdeclare: case opdeclareref: return formdeclare;
    case oppushvar: return formpushvar;
    case oppushfloat: return formpushfloat;
    case oppushcopy: return formpushcopy;
    case oppushstring: return formpushstring;
    case oppop: case oppop2: return formpop;
    case oppushframe: return formpushframe;
    case oppopframe: case oppopframe2: return formpopframe;
    case opassign: return formassign;
    case opsetfloat: return formsetfloat;
    case opsetstring: return formsetstring;
    case opjump: return formjump;
    case opjumpzero: return formjumpzero;
    case opcallfunction: return formcallfunction;
    case opcallmethod: return formcallmethod;
    case opcall: case opcallmain: return formcall;
    case opend: case opend2: return formend;
    default: break;
    }
    // The family, in the opcodes' own order.
    if (op >= opadd && op <= opremf) return static_cast<Form>(formadd + (op - opadd));
    if (op >= opeq && op <= oplef) return static_cast<Form>(formeq + (op - opeq));
    if (op >= opand && op <= oporf) return static_cast<Form>(formand + (op - opand));
    return formnop;
}

// What a variable operand resolved to is marked in its flags.
enum : uint8_t {
    opnumber = 1,   // the variable's own type is Number
    opglobals = 2,  // the variable lies in frame 0
};

}  // namespace

// One translated instruction.
struct TranslatedInstruction {
    Form form;
    uint8_t op;
    uint8_t byte;          // b
    uint8_t aflags = 0;    // of the operands as last resolved
    uint8_t bflags = 0;
    uint32_t next = 0;     // offset of the following instruction
    uint32_t target = 0;   // f of jumps and calls, truncated
    float number = 0;      // f
    VarRef a{}, b{};       // v, v
    uint32_t text = 0;     // s: position in ModuleCode::texts
    // The variables the operands resolved to, and the serial of the frame
    // each was looked up through (the selected frame, or the current frame
    // for a selector that counts back from it): they stay valid while that
    // frame is the same frame, and serials are never reused.  Frames only
    // come and go at the end of the list and variables are only appended, so
    // nothing else can move them.  No frame has the serial they start with
    // (a frame made without a process has 0 and is never kept).
    uint64_t sa = ~uint64_t(0), sb = ~uint64_t(0);
    // For a selector that names a frame the module or the process holds in
    // a field (the module's frame, frame 0): that field.
    VariableFrame* const* keya = nullptr;
    VariableFrame* const* keyb = nullptr;
    Object* va = nullptr;
    Object* vb = nullptr;
    // The instructions at next and at target, once linked.
    TranslatedInstruction* follow = nullptr;
    TranslatedInstruction* jumpto = nullptr;
};

// A module's code as translated so far.  Plain data: any copy of the engine
// may run it or free it.
struct ModuleCode {
    // Where the module's own frame and frame 0 are held.
    VariableFrame* const* moduleframe = nullptr;
    VariableFrame* const* globalsframe = nullptr;
    const uint8_t* code = nullptr;
    uint32_t size = 0;
    bool wide = false;
    std::vector<TranslatedInstruction*> at;  // by byte offset; null until reached
    std::deque<TranslatedInstruction> instructions;  // stays in place as it grows
    std::vector<std::string> texts;
};

namespace interp {
void dropmodulecode(ModuleRecord* m) {
    delete m->translated;
    m->translated = nullptr;
}
}  // namespace interp

namespace {

using Inst = TranslatedInstruction;

// The translation of a module's code, for the variable-index width of the
// running version; made anew when the code or the width differ from what it
// was made for.
ModuleCode* codeof(ModuleRecord* m, bool wide) {
    ModuleCode* c = m->translated;
    if (c && c->code == m->code && c->size == m->size && c->wide == wide) return c;
    dropmodulecode(m);
    c = new ModuleCode;
    c->moduleframe = &m->frame;
    c->globalsframe = m->process ? &m->process->frames : nullptr;
    c->code = m->code;
    c->size = m->size;
    c->wide = wide;
    c->at.assign(m->size, nullptr);
    m->translated = c;
    return c;
}

[[gnu::noinline]] Inst* translate(ModuleCode* c, uint32_t pc) {
    Inst& t = c->instructions.emplace_back();
    c->at[pc] = &t;
    Instruction in{};
    plat::ByteReader r(c->code + pc, c->code + c->size);
    if (!decode(r, in, c->wide)) {
        t.form = formtruncated;
        t.op = c->code[pc];
        t.next = c->size;
        return &t;
    }
    t.op = in.op;
    t.form = formof(in.op);
    t.next = static_cast<uint32_t>(r.pos() - c->code);
    switch (layouts.v[in.op]) {
    case lnone: break;
    case lbyte: t.byte = in.byte; break;
    case lfloat: t.number = in.number; break;
    case lvar: t.a = in.a; break;
    case lvarvar: t.a = in.a; t.b = in.b; break;
    case lvarfloat: t.a = in.a; t.number = in.number; break;
    case lvarbyte: t.a = in.a; t.byte = in.byte; break;
    case lvarstring: t.a = in.a; [[fallthrough]];
    case lstring:
        t.text = static_cast<uint32_t>(c->texts.size());
        c->texts.push_back(decodetext(in));
        break;
    case lcount: break;
    }
    if (t.form == formjump || t.form == formjumpzero || t.form == formcall) t.target = ftou(in.number);
    auto keyof = [c](uint8_t selector) -> VariableFrame* const* {
        if (selector == selectmodule) return c->moduleframe;
        if (selector == selectglobals) return c->globalsframe;
        return nullptr;
    };
    t.keya = keyof(t.a.selector);
    t.keyb = keyof(t.b.selector);
    return &t;
}

// The instruction at pc (below the code's size).
[[gnu::always_inline]] inline Inst* instructionat(ModuleCode* c, uint32_t pc) {
    Inst* t = c->at[pc];
    return t ? t : translate(c, pc);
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

// A variable whose object has no type name is reported and used as found.
[[gnu::noinline, gnu::cold]] void showunknowntype() { plat::messagebox(textunknowntype, captionok); }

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

// Makes the temporaries of the constant opcodes: an object of the app's
// type of that name, created by the plug-in that registered it (as
// createobjectbyname does).  The type is looked up once per run; neither the
// app's types nor the plug-ins change while a run is in progress.
struct Maker {
    const char* name;
    bool looked = false;
    UsedTypeNode* type = nullptr;
    // An object has been made in this run: the plug-in makes them.
    bool made = false;

    Object* create(Process* p) {
        if (!looked) {
            looked = true;
            for (UsedTypeNode* t = p->types; t; t = static_cast<UsedTypeNode*>(t->next)) {
                if (!t->entry || !sametypename(t->entry->typename_, name)) continue;
                type = t;
                break;
            }
        }
        Object* o = type ? createobjectof(type) : nullptr;
        if (o) made = true;
        return o;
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

// True when call is the first call of module main: the one right above
// general's own call at the bottom of the call stack.
bool ismaincall(Process* p, ModuleRecord* m, CallFrame* call) {
    CallFrame* bottom = p->callstack;
    return bottom && bottom->next == call && bottom->module && bottom->module->isgeneral && !m->isgeneral &&
           m->name && std::strcmp(m->name, "main") == 0;
}

// What the end handling asks of the run loop.
enum : int { endfailed = 0, enddone = 1, endgoon = 2 };

// The operations of the arithmetic, comparison and logic family.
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
inline float both(float a, float b) { return truth(ftoi(a) != 0 && ftoi(b) != 0); }
inline float either(float a, float b) { return truth(ftoi(a) != 0 || ftoi(b) != 0); }

// The state of one run of a module's code: the current call, what the run
// knows of the types, and the steps the instructions share.
class RunState {
public:
    RunState(ModuleRecord* module, Process* p, ActiveRun& me) : module(module), p(p), me(me), cf(p->currentcall()) {}

    ModuleRecord* const module;
    Process* const p;
    ActiveRun& me;
    CallFrame* cf;
    NumberName number;
    Maker numbers{"Number"}, strings{"String"};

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

    // The module a call opcode calls into, as Process::call and
    // Process::callmain find it.
    ModuleRecord* callee(uint8_t op) {
        if (op == opcallmain) return p->modules ? static_cast<ModuleRecord*>(p->modules->nth(1)) : nullptr;
        return p->generalloaded ? cf->module : p->modules;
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
        // The call ends as Process::endcall ends it.  A caller in this
        // module goes on in this run; another caller runs as endcall would
        // run it (a run of its module a level up may take it over).
        CallFrame* c = p->leavecall();
        if (!c || c->waiting) return enddone;
        if (!c->module) return endfailed;
        if (c->module == module) {
            p->yield = 0;
            return endgoon;
        }
        if (!handover([c] { return c->module->run(); })) return endfailed;
        p->yield = 0;
        if (me.resumed) {
            me.resumed = 0;
            return endgoon;
        }
        return enddone;
    }

    // End handling, then either the result of the run (0 or 1) or -1 when
    // the caller's call goes on in this run.
    int ending() {
        int e = endhandling();
        if (e != endgoon) return e;
        cf = p->currentcall();
        if (p->exitflag || p->oldmodules) return 1;
        if (!cf || p->unloading || cf->waiting || p->yield || cf->module != module) return 1;
        return -1;
    }

    // The frame through which a selector's variables are found: the frame
    // it names, or for a selector counting back from the current frame, the
    // current frame.
    [[gnu::always_inline]] VariableFrame* keyframe(uint8_t selector) {
        switch (selector) {
        case selectmodule: return module->frame;
        case selectglobals: return p->frames;
        case selectmain: return p->frames ? static_cast<VariableFrame*>(p->frames->next) : nullptr;
        default: return p->currentframe();
        }
    }

    // Resolves a variable operand: the variable, or null when it does not
    // resolve; flags describe it.  A variable with a type name is kept with
    // the frame it was found through.
    [[gnu::noinline]] Object* lookup(VarRef v, VariableFrame* key, uint64_t& serial, Object*& cached,
                                     uint8_t& flags) {
        VariableFrame* f = key;
        if (v.selector < selectmodule && v.selector != 0) {
            const int32_t n = p->framesinlist();
            f = v.selector < n ? static_cast<VariableFrame*>(p->frames->nth(n - 1 - v.selector)) : nullptr;
        }
        if (!f) return nullptr;
        jz3ListNode* n = f->variables;
        for (uint32_t i = v.index; n && i; --i) n = n->next;
        if (!n) return nullptr;
        Object* o = static_cast<VariableNode*>(n)->object;
        if (!o) return nullptr;
        flags = static_cast<uint8_t>((number.is(o) ? opnumber : 0) | (f == p->frames ? opglobals : 0));
        if (!o->typename_) {
            showunknowntype();
            return o;
        }
        if (key->serial) {
            serial = key->serial;
            cached = o;
        }
        return o;
    }
    [[gnu::always_inline]] Object* a(Inst* t) {
        VariableFrame* k = t->keya ? *t->keya : keyframe(t->a.selector);
        if (k && k->serial == t->sa) return t->va;
        return k ? lookup(t->a, k, t->sa, t->va, t->aflags) : nullptr;
    }
    [[gnu::always_inline]] Object* b(Inst* t) {
        VariableFrame* k = t->keyb ? *t->keyb : keyframe(t->b.selector);
        if (k && k->serial == t->sb) return t->vb;
        return k ? lookup(t->b, k, t->sb, t->vb, t->bflags) : nullptr;
    }

    // The global check after an assignment-like instruction: a change of one
    // of general's globals is persisted.  An object that a variable operand
    // named in a frame other than frame 0, and that was not reached through
    // a reference, is no global (every object is held by one variable), so
    // the lookup among the globals is spared for it.
    int persist(Object* changed, Object* named, uint8_t flags) {
        if (changed == named && !(flags & opglobals)) return 1;
        return globalcheck(p, changed);
    }

    // pop into a Number variable that is no reference, for a Number on top
    // of the stack (a temporary, or a variable that finally denotes a
    // Number): the value moves as pop would move it.  False, with nothing
    // changed, when pop has to do it.
    bool popnumber(Number* target) {
        if (currentprocess != p) return false;
        StackNode** cell = p->stuck;
        if (!cell || !*cell) return false;
        const StackTop top = stacktop(*cell);
        Object* source = top.node->object;
        if (!number.is(source)) return false;
        Object* r = resolved(source);
        if (!number.is(r)) return false;
        target->value = static_cast<Number*>(r)->value;
        unlinktop(cell, top);
        if (top.node->kind != stackvariable) delete source;
        delete top.node;
        return true;
    }

    // The Number an operand finally denotes, or null.
    [[gnu::always_inline]] Number* numberof(Object* o) {
        if (!o->referent) return static_cast<Number*>(o);
        Object* r = o->resolve();
        return number.is(r) ? static_cast<Number*>(r) : nullptr;
    }

    // An instruction of the arithmetic, comparison and logic family: each
    // variable operand must be a Number, and so must what it resolves to.
    // The result goes into what a resolves to.
    template <float (*op)(float, float), bool withvariable>
    [[gnu::always_inline]] int family(Inst* t) {
        Object* va = a(t);
        if (!va || !(t->aflags & opnumber)) return 0;
        float bv = t->number;
        if constexpr (withvariable) {
            Object* vb = b(t);
            if (!vb || !(t->bflags & opnumber)) return 0;
            Number* rb = numberof(vb);
            if (!rb) return 0;
            bv = rb->value;
        }
        Number* ra = numberof(va);
        if (!ra) return 0;
        ra->value = op(ra->value, bv);
        return persist(ra, va, t->aflags);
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

// Dispatch through a table of label addresses where the compiler has it,
// else through a switch.
#if defined(__GNUC__)
#define TQ_LABEL(name) &&l##name,
#define TQ_DISPATCH(form) goto* labels[form]
#else
#define TQ_CASE(name) \
    case form##name: goto l##name;
#define TQ_DISPATCH(form)              \
    switch (form) {                    \
        TQ_FORMS(TQ_CASE)              \
    default: goto lnop;                \
    }
#endif

namespace {
int execute(ModuleRecord* m, Process* p);

// Every way out of the run loop passes the end of it.
#define TQ_LEAVE(value) \
    do {                \
        result = value; \
        goto leave;     \
    } while (0)

// The instructions a run may start before it looks at the watch and at the
// test budget (instructionbudget) again: one decrement per instruction in
// the run loop instead of two counts kept in memory.  What the run has used
// goes off the counts when the grant is used up and when the run ends.  The
// budget of a bounded run also before and after code outside the
// interpreter, which may run scripts that take from the same budget; a run
// nested in another one looks at the watch on its own count, so the looks
// come at most a grant late.  Plain values, so that the compiler can keep
// them in registers.
class Allowance {
public:
    explicit Allowance(int64_t* budget) : budget(budget) {}

    int64_t* const budget;
    int32_t left = 0;

    // The instructions started since the last grant go off both counts.
    void settle() {
        const int32_t used = given - left;
        given = left;
        watchcountdown -= used;
        if (budget) *budget -= used;
    }
    // As many instructions as both counts allow, and no more than most.
    void grant(int32_t most) {
        int32_t n = watchcountdown < most ? watchcountdown : most;
        if (budget && *budget < n) n = static_cast<int32_t>(*budget);
        given = left = n > 0 ? n : 0;
    }
    // Before and after code outside the interpreter.
    void outside() {
        if (budget) settle();
    }
    void resume() {
        if (!budget) return;
        settle();
        grant(watchinterval);
    }

private:
    int32_t given = 0;
};
}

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
    if (p->calldepth >= maxcalldepth) return calltoodeep(p);
    return execute(this, p);
}

namespace {

[[gnu::noinline]] int execute(ModuleRecord* m, Process* p) {
    // Whatever ran outside the engine since the last run may have changed
    // the lists: the last call and frame are found again.
    p->changed();
    RunGuard guard(m, p);
    RunState run(m, p, guard.run);
    const uint32_t size = m->size;
    // The current call, kept here and handed to the run state for the end
    // handling.
    CallFrame* cf = run.cf;
    ModuleCode* const mc = codeof(m, p->version >= 2.4);
    Inst* t = nullptr;
    int ok = 1;
    Allowance allow(instructionbudget);
    int result = 0;
    // No stop flag is set and the call does not wait, as of the last check
    // (a run may start on a waiting call; it then stops after one
    // instruction: the first grant is of one).
    bool clear = !(p->exitflag || p->oldmodules || p->unloading || cf->waiting || p->yield);

#if defined(__GNUC__)
    static void* const labels[formcount] = {TQ_FORMS(TQ_LABEL)};
#endif

    allow.grant(clear ? watchinterval : 1);
    goto select;
fetch:
    allow.resume();
select:
    // The current call goes on at its pc.
    if (cf->pc >= size) goto ending;
    t = instructionat(mc, cf->pc);
dispatch:
    if (--allow.left < 0) goto refill;
    cf->pc = t->next;
    TQ_DISPATCH(t->form);

refill:
    // The grant is used up (t has not started): the budget of a bounded
    // run, the watch over runs that never wait, and after a first
    // instruction that started on a waiting call, the checks.
    allow.left = 0;
    allow.settle();
    if (allow.budget && *allow.budget <= 0) TQ_LEAVE(1);
    if (watchcountdown <= 0 && !watchlook(p)) TQ_LEAVE(0);
    if (!clear) {
        if (p->exitflag || p->oldmodules || !cf) TQ_LEAVE(1);
        goto flags;
    }
    allow.grant(watchinterval);
    goto dispatch;

ltruncated:
    // Nothing after a truncated instruction can be decoded.
    cf->pc = size;
    showbroken(m->name);
    TQ_LEAVE(0);
lnop:
    // Any opcode without a meaning is a one-byte instruction that does
    // nothing.
    goto sequential;
ldeclare: {
    allow.outside();
    VariableFrame* f = p->currentframe();
    if (!f) TQ_LEAVE(0);
    Object* o = createobjectbyindex(t->byte);
    if (!o) TQ_LEAVE(0);
    o->isref = t->op == opdeclareref ? 1 : 0;
    // Operands resolved before stay resolved: the new variable comes after
    // every variable there was.
    jz3listappend(f->variables, new VariableNode(o));
    goto checks;
}
lpushvar: {
    Object* v = run.a(t);
    if (!v || !push(v, stackvariable)) TQ_LEAVE(0);
    goto sequential;
}
lpushfloat: {
    // The argument count right in front of a script call into this module
    // is taken off the stack by the call at once: the two run as one, the
    // count never made, once this run has made a Number (so that making it
    // would not have failed).  Both count as instructions.
    Inst* n = t->follow;
    if (!n && t->next < size) n = t->follow = instructionat(mc, t->next);
    if (n && n->form == formcall && run.numbers.made && allow.left > 0 && p->callsonstack() < maxcalldepth) {
        run.cf = cf;
        if (run.callee(n->op) == m) {
            --allow.left;
            cf->pc = n->next;
            p->entercall(m, n->target, false);
            goto switched;
        }
    }
    allow.outside();
    if (!run.numbers.push(p, stacknumber, &t->number, nullptr)) TQ_LEAVE(0);
    goto checks;
}
lpushcopy: {
    allow.outside();
    Object* v = run.a(t);
    if (!v || !run.numbers.push(p, stacknumber, nullptr, resolved(v))) TQ_LEAVE(0);
    goto checks;
}
lpushstring:
    allow.outside();
    if (!run.strings.push(p, stackstring, mc->texts[t->text].c_str(), nullptr)) TQ_LEAVE(0);
    goto checks;
lpop: {
    allow.outside();
    Object* v = run.a(t);
    if (!v) TQ_LEAVE(0);
    const bool moved = !v->isref && (t->aflags & opnumber) && run.popnumber(static_cast<Number*>(v));
    if ((!moved && !pop(v)) || !run.persist(v, v, t->aflags)) TQ_LEAVE(0);
    goto checks;
}
lpushframe:
    p->pushframe();
    goto sequential;
lpopframe:
    p->popframe();
    goto sequential;
lassign: {
    Object* a = run.a(t);
    Object* b = run.b(t);
    if (!a || !b) TQ_LEAVE(0);
    if (a->typename_ != b->typename_ &&
        !sametypename(a->typename_ ? a->typename_ : "", b->typename_ ? b->typename_ : ""))
        TQ_LEAVE(0);
    bool outside = false;
    if (a->isref && !a->referent) {
        // An unbound reference is bound to the variable itself; a binding
        // that would close a cycle is refused.
        if (!a->bind(b)) TQ_LEAVE(0);
    } else {
        Object* ra = resolved(a);
        Object* rb = resolved(b);
        if (run.number.is(ra) && run.number.is(rb)) {
            static_cast<Number*>(ra)->value = static_cast<Number*>(rb)->value;
        } else {
            allow.outside();
            ra->assign(rb);
            outside = true;
        }
    }
    if (!run.persist(resolved(a), a, t->aflags)) TQ_LEAVE(0);
    if (outside) goto checks;
    goto sequential;
}
lsetfloat: {
    Object* v = run.a(t);
    if (!v) TQ_LEAVE(0);
    Object* r = v->resolve();
    bool outside = false;
    if (run.number.is(r)) {
        static_cast<Number*>(r)->value = t->number;
    } else {
        allow.outside();
        r->setvalue(&t->number);
        outside = true;
    }
    if (!run.persist(r, v, t->aflags)) TQ_LEAVE(0);
    if (outside) goto checks;
    goto sequential;
}
lsetstring: {
    allow.outside();
    Object* v = run.a(t);
    if (!v) TQ_LEAVE(0);
    Object* r = v->resolve();
    r->setvalue(mc->texts[t->text].c_str());
    if (!run.persist(r, v, t->aflags)) TQ_LEAVE(0);
    goto checks;
}
ljump:
    cf->pc = t->target;
    goto jumped;
ljumpzero: {
    // The variable's own value, not followed through a reference.
    Object* v = run.a(t);
    if (!v || !(t->aflags & opnumber)) TQ_LEAVE(0);
    if (static_cast<Number*>(v)->value == 0.0f) {
        cf->pc = t->target;
        goto jumped;
    }
    goto sequential;
}
lcallfunction: {
    allow.outside();
    auto* n = p->functions ? static_cast<UsedFunctionNode*>(p->functions->nth(t->byte)) : nullptr;
    if (!n || !n->function || !n->function->handler) TQ_LEAVE(0);
    if (!n->function->handler() || !watchcall(p)) TQ_LEAVE(0);
    goto switched;
}
lcallmethod: {
    allow.outside();
    Object* v = run.a(t);
    if (!v) TQ_LEAVE(0);
    const uint8_t flags = t->aflags;
    Object* r = v->resolve();
    if (!r->callmethod(t->byte) || !run.persist(r, v, flags) || !watchcall(p)) TQ_LEAVE(0);
    goto switched;
}
lcall: {
    allow.outside();
    // Script calls nest as deep as maxcalldepth at most.
    if (p->callsonstack() >= maxcalldepth) TQ_LEAVE(calltoodeep(p));
    const uint32_t target = t->target;
    // A call into this module goes on in this run, as the run that
    // Process::call would start hands it back; a call into another module
    // runs there.
    run.cf = cf;
    if (run.callee(t->op) == m) {
        p->entercall(m, target);
        goto switched;
    }
    // (By value: a local the run loop keeps in a register must not have its
    // address taken.)
    const bool tomain = t->op == opcallmain;
    ok = run.handover([p, target, tomain] { return tomain ? p->callmain(target) : p->call(target); });
    run.me.resumed = 0;
    if (!ok) TQ_LEAVE(0);
    goto switched;
}
lend:
    goto checks;

#define TQ_FAMILY(name, op, withvariable)                    \
    l##name:                                                 \
    if (!run.family<op, withvariable>(t)) TQ_LEAVE(0); \
    goto sequential;
    TQ_FAMILY(add, add, true)
    TQ_FAMILY(addf, add, false)
    TQ_FAMILY(sub, subtract, true)
    TQ_FAMILY(subf, subtract, false)
    TQ_FAMILY(mul, multiply, true)
    TQ_FAMILY(mulf, multiply, false)
    TQ_FAMILY(div, divide, true)
    TQ_FAMILY(divf, divide, false)
    TQ_FAMILY(rem, intremainder, true)
    TQ_FAMILY(remf, intremainder, false)
    TQ_FAMILY(eq, equal, true)
    TQ_FAMILY(eqf, equal, false)
    TQ_FAMILY(ne, unequal, true)
    TQ_FAMILY(nef, unequal, false)
    TQ_FAMILY(gt, greater, true)
    TQ_FAMILY(gtf, greater, false)
    TQ_FAMILY(lt, less, true)
    TQ_FAMILY(ltf, less, false)
    TQ_FAMILY(ge, notless, true)
    TQ_FAMILY(gef, notless, false)
    TQ_FAMILY(le, notgreater, true)
    TQ_FAMILY(lef, notgreater, false)
    TQ_FAMILY(and, both, true)
    TQ_FAMILY(andf, both, false)
    TQ_FAMILY(or, either, true)
    TQ_FAMILY(orf, either, false)
#undef TQ_FAMILY

sequential:
    // After an instruction that ran no code outside the interpreter the
    // flags, the calls and the wait are as the last check found them.
    if (Inst* n = t->follow) {
        t = n;
        goto dispatch;
    }
    if (t->next >= size) goto checks;
    t = t->follow = instructionat(mc, t->next);
    goto dispatch;
jumped:
    if (Inst* n = t->jumpto) {
        t = n;
        goto dispatch;
    }
    if (t->target >= size) goto checks;
    t = t->jumpto = instructionat(mc, t->target);
    goto dispatch;

switched:
    // The instruction may have changed the call stack.
    cf = p->currentcall();
checks:
    if (p->exitflag || p->oldmodules) TQ_LEAVE(1);
    if (!cf) TQ_LEAVE(1);
    if (t->form == formend) goto ending;
flags:
    if (p->unloading || cf->waiting || p->yield) TQ_LEAVE(1);
    if (cf->module != m) TQ_LEAVE(1);
    clear = true;
    if (cf->pc < size) goto fetch;
ending: {
    // An end opcode, or the code has run out.
    allow.outside();
    run.cf = cf;
    int e = run.ending();
    if (e >= 0) TQ_LEAVE(e);
    cf = run.cf;
    clear = true;
    goto fetch;
}
leave:
    // What the run has used goes off the counts.
    allow.settle();
    return result;
}

}  // namespace
