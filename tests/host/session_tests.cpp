// The end of the desktop session under the running program: the real program
// (its own process, the SDL layer) on a private X server of the test's, with
// an app that has changed a persistent global and is busy inside a tick.
// With the server ended under it, the program ends at once with a failure
// status and one line on stderr, and general.dat holds the global, whole.  A
// hang-up ends it as SIGTERM does: through the close, with success.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apptest.h"
#include "engine/bytes.h"
#include "platform/sessionend.h"

extern char** environ;

namespace {

// Generous bounds in milliseconds: they only tell a hang from a slow
// machine.
constexpr int startlimit = 60000;
constexpr int endlimit = 20000;
constexpr int step = 5;

// A child process; ended and reaped at the latest when it goes out of scope.
struct child {
    pid_t pid = -1;
    int status = 0;

    ~child() { end(SIGKILL); }

    bool ended() {
        if (pid < 0) return true;
        if (::waitpid(pid, &status, WNOHANG) != pid) return false;
        pid = -1;
        return true;
    }
    // True when the child ended within the limit.
    bool waitfor(int limit) {
        for (int waited = 0; !ended(); waited += step) {
            if (waited > limit) return false;
            ::usleep(step * 1000);
        }
        return true;
    }
    // Sends sig and waits; one that does not end is killed.
    void end(int sig) {
        if (ended()) return;
        ::kill(pid, sig);
        if (waitfor(endlimit)) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
};

// Runs a program (looked up on PATH) with the environment given, its output
// to the files given (-1: /dev/null), keeping descriptor keep open in it.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out, int err, int keep) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        if (keep >= 0) ::fcntl(keep, F_SETFD, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(null);
    return pid;
}

std::vector<std::string> environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

// A private X server on a free display: its number, -1 when none started.
int startxserver(child& server) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    server.pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                        "1024x768x24"},
                       environment(), -1, -1, fds[1]);
    ::close(fds[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    for (int waited = 0; number.find('\n') == std::string::npos && waited < startlimit; waited += 100) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return -1;
    return std::stoi(number);
}

class SessionEndTest : public AppTest {
protected:
    child server;
    child program;
    std::filesystem::path errors;

    void SetUp() override {
        AppTest::SetUp();
        errors = root / "stderr.txt";
    }
    void TearDown() override {
        program.end(SIGKILL);
        server.end(SIGTERM);
        AppTest::TearDown();
    }

    // The app: general declares a global; main sets it, saves to slot 0
    // and then runs on inside the same tick, so the change of the global is
    // not written yet when the slot file appears.
    void makeapp() {
        writeapp("        setf g:0, 2\n"
                 "        invokef save, 0\n"
                 "spin:   jmp spin\n"
                 "        end\n",
                 "        decl Number\n        end\n");
    }

    // The program on the server with the app named; true once the app has
    // reached its busy part.
    bool startprogram(int display) {
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=";
        for (const std::string& e : environment()) {
            std::string key = e.substr(0, e.find('='));
            if (key == "ASAN_OPTIONS")
                asan = e + ":";
            else if (key != "DISPLAY" && key != "WAYLAND_DISPLAY" && key != "SDL_VIDEODRIVER" &&
                     key != "SDL_AUDIODRIVER" && key != "TAVIK_HEADLESS")
                env.push_back(e);
        }
        // Under the sanitizers: the libraries of a desktop session (the GL
        // driver, D-Bus) keep allocations until the process ends; the
        // program's own leaks are checked headless, where none of them load.
        env.push_back(asan + "detect_leaks=0");
        env.push_back("DISPLAY=:" + std::to_string(display));
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("SDL_AUDIODRIVER=dummy");
        int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        program.pid = spawn({TQ_TAVIK_PROGRAM, name}, env, -1, err, -1);
        ::close(err);
        for (int waited = 0; !exists("data000.dat"); waited += step) {
            if (program.ended() || waited > startlimit) return false;
            ::usleep(step * 1000);
        }
        return true;
    }

    std::string errortext() const {
        std::ifstream in(errors);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // general.dat holds the one global with the value main set, and no
    // temporary file of a write is left beside it.
    void expectglobalkept() {
        std::string expected;
        puti32(expected, 1);
        putu16(expected, 0);  // Number
        putf32(expected, 2.0f);
        std::vector<uint8_t> file = readfile("general.dat");
        EXPECT_EQ(std::string(file.begin(), file.end()), expected);
        for (auto& e : std::filesystem::directory_iterator(root / "apps" / name))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
};

TEST_F(SessionEndTest, TheServerEndedEndsTheProgramAtOnceAndKeepsTheGlobals) {
    makeapp();
    int display = startxserver(server);
    ASSERT_GE(display, 0) << "no private X server (Xvfb) could be started";
    ASSERT_TRUE(startprogram(display)) << errortext();
    EXPECT_FALSE(exists("general.dat"));

    server.end(SIGTERM);
    ASSERT_TRUE(program.waitfor(endlimit)) << "the program is still running";
    ASSERT_TRUE(WIFEXITED(program.status)) << program.status;
    EXPECT_EQ(WEXITSTATUS(program.status), plat::displaylostexit);
    EXPECT_NE(WEXITSTATUS(program.status), 0);
    EXPECT_EQ(errortext(), "Tavik: the connection to the display was lost; the program ends\n");
    expectglobalkept();
}

class SessionSignalTest : public SessionEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(SessionSignalTest, TheSignalClosesTheProgramAsAClose) {
    makeapp();
    int display = startxserver(server);
    ASSERT_GE(display, 0) << "no private X server (Xvfb) could be started";
    ASSERT_TRUE(startprogram(display)) << errortext();

    ::kill(program.pid, GetParam());
    ASSERT_TRUE(program.waitfor(endlimit)) << "the program is still running";
    ASSERT_TRUE(WIFEXITED(program.status)) << "ended by signal " << WTERMSIG(program.status);
    EXPECT_EQ(WEXITSTATUS(program.status), 0) << errortext();
    expectglobalkept();
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGHUP ? "HangUp" : "Terminate");
                         });

}  // namespace
