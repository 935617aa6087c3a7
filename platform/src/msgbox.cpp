// Message boxes: drawn in the game window by the dialog group, SDL's own box
// before there is one, stderr when neither can be shown; a record for tests
// when headless.
#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "dialog_internal.h"
#include "platform/init.h"
#include "platform/sessionend.h"
#include "platform/strings.h"

namespace plat {
namespace {

std::mutex lock;
std::vector<messageboxrecord> record;
std::deque<int> answers;
SDL_Window* parent = nullptr;
bool inwindow = false;  // headless boxes run in the game window (tests of the box)

// Button labels are written as UTF-8 literals: SDL takes UTF-8.
const char* utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The low four bits of type choose the buttons, so flags above them do not change the answer.
// Where there is a choice the declining button is taken.
int defaultanswer(unsigned type) {
    switch (type & 0xF) {
    case mb_okcancel: return idcancel;
    case mb_yesno: return idno;
    default: return idok;
    }
}

int showsdl(std::string_view text, std::string_view caption, unsigned type) {
    // These strings must live until the dialog closes, since data below holds pointers into them.
    std::string utext = cp932toutf8(text), ucaption = cp932toutf8(caption);
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    // SDL lays the buttons out in array order; put the affirmative one first.
    switch (type & 0xF) {
    case mb_yesno:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, idyes, utf8(u8"はい")};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, idno, utf8(u8"いいえ")};
        break;
    case mb_okcancel:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, idok, "OK"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, idcancel, utf8(u8"キャンセル")};
        break;
    default:
        // A lone button answers both Return and Escape, so either key gives idok.
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, idok,
                            utf8(u8"OK")};
        break;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = parent;
    data.title = ucaption.c_str();
    data.message = utext.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    // SDL leaves a negative id when the dialog is closed without a button, which then counts as
    // the default answer.
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0) {
        // No dialog could be shown (no display): the text must not be lost.
        std::fprintf(stderr, "%s: %s\n", ucaption.c_str(), utext.c_str());
        return defaultanswer(type);
    }
    return chosen;
}

}  // namespace

int messagebox(std::string_view text, std::string_view caption, unsigned type) {
    int answer = 0;
    // With the display lost the text goes to stderr, as headless.
    if (current() == backend::sdl && !displaylost()) {
        if (detail::windowmessagebox(text, caption, type, &answer)) return answer;
        return showsdl(text, caption, type);
    }
    bool drawn;
    {
        std::lock_guard<std::mutex> g(lock);
        record.push_back({std::string(text), std::string(caption), type});
        drawn = inwindow;
    }
    std::string line = cp932toutf8(caption) + ": " + cp932toutf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (drawn && detail::windowmessagebox(text, caption, type, &answer)) return answer;
    std::lock_guard<std::mutex> g(lock);
    if (answers.empty()) return defaultanswer(type);
    answer = answers.front();
    answers.pop_front();
    return answer;
}

void setmessageboxwindow(void* sdlwindow) { parent = static_cast<SDL_Window*>(sdlwindow); }

std::vector<messageboxrecord> messageboxes() {
    std::lock_guard<std::mutex> g(lock);
    return record;
}

void clearmessageboxes() {
    std::lock_guard<std::mutex> g(lock);
    record.clear();
    answers.clear();
    inwindow = false;
}

void setheadlessboxesinwindow(bool on) {
    std::lock_guard<std::mutex> g(lock);
    inwindow = on;
}

void queuemessageboxanswer(int answer) {
    std::lock_guard<std::mutex> g(lock);
    answers.push_back(answer);
}

}  // namespace plat
