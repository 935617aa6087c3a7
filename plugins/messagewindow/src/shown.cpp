// The message windows shown on the screen and showmsgboxes, which hides or
// shows all of them at once.
#include <algorithm>
#include <vector>

#include "common/imagemethods.h"
#include "engine/argstack.h"
#include "engine/convert.h"
#include "engine/export.h"
#include "messagewindow/messagewindow.h"

int32_t defaultvisible = 1;

namespace {

// The windows whose render method ran (and that were not cleared since), in
// the order of their last render.
std::vector<MessageWindow*> shown;

}  // namespace

void addshown(MessageWindow* w) { shown.push_back(w); }
void removeshown(MessageWindow* w) { std::erase(shown, w); }
bool isshown(const MessageWindow* w) { return std::find(shown.begin(), shown.end(), w) != shown.end(); }

PLUGIN_EXPORT int showmsgboxes() {
    if (!popexactcount(1)) return 0;
    float v;
    if (!popfloat(v)) return 0;
    for (MessageWindow* w : shown) {
        if (w->sprite) {
            w->sprite->clear(1);
            w->sprite->redraw();
        }
        w->visible = ftoi(v);
        defaultvisible = w->visible;
    }
    return 1;
}
