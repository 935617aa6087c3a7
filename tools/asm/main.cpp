// tqasm: builds an app folder's compiled modules, object list, version file
// and description from readable sources at build time.
#include "tqasm/tqasm.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each subcommand turns its arguments into bytes through a library call and hands them to write(),
// which is reached only when nothing before it failed. One loop first sorts the command line into
// an output path, positional words, types and functions, and each branch then checks the shape it
// needs. The exit status is 0 on success, 1 when the input or a file fails, and 2 when the command
// line is wrong.
const char usage[] =
    "usage:\n"
    "  tqasm asm SOURCE -o MODULE.bin\n"
    "  tqasm objlst -o obj.lst [-t TYPE]... [-f FUNCTION]...\n"
    "  tqasm tqver -o tqver.dat VERSION [RESERVED]\n"
    "  tqasm infotxt -o info.txt TITLE TEXT1 TEXT2 [URL]\n"
    "Texts and names are UTF-8 and are written as CP932.\n";

// Returns the exit status 1, so a branch can report and leave in one statement.
int fail(const std::string& msg) {
    std::fprintf(stderr, "tqasm: %s\n", msg.c_str());
    return 1;
}

int write(const std::string& out, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!tqasm::writefile(out, bytes, error)) return fail(error);
    return 0;
}

// Prints its own message on failure, so callers just return 1 without reporting again.
bool cp932(const std::string& in, std::string& out, const char* what) {
    if (tqasm::tocp932(in, out)) return true;
    fail(std::string(what) + " '" + in + "' is not UTF-8 text that CP932 can represent");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string cmd = argv[1];
    std::string out;
    std::vector<std::string> pos, types, funcs;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // The next word is taken as the value whatever it looks like, so "-t -f" adds a type named
        // "-f". A repeated -o keeps the last path, while -t and -f collect in the order given.
        if ((a == "-o" || a == "-t" || a == "-f") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-o") out = v;
            else (a == "-t" ? types : funcs).push_back(v);
        } else if (a == "-o" || a == "-t" || a == "-f") {
            return fail(a + " needs a value");
        } else {
            pos.push_back(a);
        }
    }
    // Tested before the output path, because help is asked for without -o.
    if (cmd == "-h" || cmd == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }

    if (cmd == "asm") {
        // Options that belong to another command are rejected rather than ignored.
        if (pos.size() != 1 || !types.empty() || !funcs.empty()) {
            std::fputs(usage, stderr);
            return 2;
        }
        std::ifstream in(pos[0], std::ios::binary);
        if (!in) return fail("cannot open " + pos[0]);
        std::stringstream ss;
        ss << in.rdbuf();
        tqasm::result r = tqasm::assemble(ss.str());
        if (!r.ok) {
            // One "SOURCE:line N: ..." per error, the form editors jump to.
            std::istringstream lines(r.error);
            std::string l;
            while (std::getline(lines, l)) {
                if (l.rfind("line ", 0) == 0) {
                    size_t colon = l.find(':');
                    std::fprintf(stderr, "%s:%s:%s\n", pos[0].c_str(), l.substr(5, colon - 5).c_str(),
                                 l.substr(colon + 1).c_str());
                } else {
                    std::fprintf(stderr, "%s: %s\n", pos[0].c_str(), l.c_str());
                }
            }
            return 1;
        }
        return write(out, r.bytes);
    }
    if (cmd == "objlst") {
        if (!pos.empty()) {
            std::fputs(usage, stderr);
            return 2;
        }
        std::vector<std::string> t, f;
        // Names are converted first, since objlst stores byte lengths and these must count CP932
        // bytes, not UTF-8 ones.
        for (const std::string& n : types) {
            std::string c;
            if (!cp932(n, c, "type name")) return 1;
            t.push_back(c);
        }
        for (const std::string& n : funcs) {
            std::string c;
            if (!cp932(n, c, "function name")) return 1;
            f.push_back(c);
        }
        tqasm::result r = tqasm::objlst(t, f);
        if (!r.ok) return fail(r.error);
        return write(out, r.bytes);
    }
    if (cmd == "tqver") {
        if (pos.empty() || pos.size() > 2 || !types.empty() || !funcs.empty()) {
            std::fputs(usage, stderr);
            return 2;
        }
        double v;
        auto [p, ec] = std::from_chars(pos[0].data(), pos[0].data() + pos[0].size(), v);
        // from_chars stops at the first character it can't use, so the end pointer must be
        // compared too: "2.4x" parses as 2.4 but is refused here.
        if (ec != std::errc() || p != pos[0].data() + pos[0].size()) return fail("bad version '" + pos[0] + "'");
        uint32_t reserved = 0;
        if (pos.size() == 2) {
            auto [q, ec2] = std::from_chars(pos[1].data(), pos[1].data() + pos[1].size(), reserved);
            if (ec2 != std::errc() || q != pos[1].data() + pos[1].size())
                return fail("bad reserved word '" + pos[1] + "'");
        }
        return write(out, tqasm::tqver(v, reserved));
    }
    if (cmd == "infotxt") {
        if (pos.size() < 3 || pos.size() > 4 || !types.empty() || !funcs.empty()) {
            std::fputs(usage, stderr);
            return 2;
        }
        // Without a URL, f[3] stays empty, and infotxt drops empty fields at the end.
        std::string f[4];
        for (size_t i = 0; i < pos.size(); ++i)
            if (!cp932(pos[i], f[i], "text")) return 1;
        tqasm::result r = tqasm::infotxt(f[0], f[1], f[2], f[3]);
        if (!r.ok) return fail(r.error);
        return write(out, r.bytes);
    }
    std::fputs(usage, stderr);
    return 2;
}
