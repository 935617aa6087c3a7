// The display list (drawing order) and the displayable objects registered
// with the process.
#include <algorithm>
#include <functional>
#include "engine/evententry.h"
#include "engine/image.h"
#include "engine/process.h"
#include "jz3/sprite.h"

void Image::enterprocess() {
    typename_ = "Image";
    // Known to the process as displayable until it dies, whichever
    // deliverable's code lists or restores it.
    if (currentprocess) currentprocess->adddisplayable(this);
}

void Image::leaveprocess() {
    if (currentprocess) {
        // Off the display list, the object record gone, the sprite deleted.
        // Also without a sprite: a restored object may be listed without one.
        currentprocess->removeobject(this);
        removeobjectevents(&currentprocess->events, this, -1);
        currentprocess->removedisplayable(this);
    }
    if (sprite) {
        delete sprite;
        sprite = nullptr;
    }
}

void removeobjectevents(EventEntry** events, Object* object, int kind) {
    if (!events) return;
    for (EventEntry* e = *events; e;) {
        auto* next = static_cast<EventEntry*>(e->next);
        if (e->data && *static_cast<Object**>(e->data) == object && (kind == -1 || e->kind == kind))
            jz3listremove(*events, e);
        e = next;
    }
}

void Process::adddisplayable(Image* object) {
    if (!object) return;
    const Object* o = object;
    auto at = std::lower_bound(displayables.begin(), displayables.end(), o, std::less<>());
    if (at == displayables.end() || *at != o) displayables.insert(at, o);
}

void Process::removedisplayable(Image* object) {
    const Object* o = object;
    auto at = std::lower_bound(displayables.begin(), displayables.end(), o, std::less<>());
    if (at != displayables.end() && *at == o) displayables.erase(at);
}

int Process::isdisplayable(const Object* object) const {
    if (!object) return 0;
    return std::binary_search(displayables.begin(), displayables.end(), object, std::less<>()) ? 1 : 0;
}

void Process::adddisplay(Image* object, int visible, int param) {
    // Only a displayable object has the slots the render pass and the hit
    // tests call.
    if (!object || !isdisplayable(object)) return;
    removedisplay(object);  // listing an object again moves it to the end
    if (object->sprite) object->sprite->fredraw = 1;
    jz3listappend(display, new DisplayEntry(object, visible, param));
}

void Process::removedisplay(Image* object) {
    for (DisplayEntry* e = display; e; e = static_cast<DisplayEntry*>(e->next)) {
        if (e->object == object) {
            object->clear();
            jz3listremove(display, e);
            return;
        }
    }
}

int Process::render() {
    for (DisplayEntry* e = display; e; e = static_cast<DisplayEntry*>(e->next)) {
        if (e->visible && !e->object->render(e->param)) return 0;
    }
    rendered = 1;
    return 1;
}

ObjectRecord* Process::addobject(Image* object) {
    if (!object || !isdisplayable(object)) return nullptr;
    // A second record for the same object would outlive it: removeobject
    // takes one record away when the object dies.
    if (ObjectRecord* r = findobject(object)) return r;
    auto* r = new ObjectRecord(object);
    jz3listappend(objects, r);
    return r;
}

ObjectRecord* Process::findobject(Image* object) {
    for (ObjectRecord* r = objects; r; r = static_cast<ObjectRecord*>(r->next))
        if (r->object == object) return r;
    return nullptr;
}

void Process::removeobject(Image* object) {
    if (!object) return;
    removedisplay(object);
    if (ObjectRecord* r = findobject(object)) {
        // The hover records must never point at a record that is gone.
        if (hover == r) hover = nullptr;
        if (lasthover == r) lasthover = nullptr;
        jz3listremove(objects, r);
    }
    // The sprite goes with the object, also when it never got a record, so a
    // dead object's sprite is never left behind to be drawn.
    if (jz3Sprite* s = object->sprite) {
        object->sprite = nullptr;
        delete s;
    }
}

int Process::sethandler(Image* object, int slot, uint32_t address, int value) {
    ObjectRecord* r = findobject(object);
    if (!r) return 1;
    if (slot < 0 || slot > 3) return 0;
    HandlerSlot& h = r->slots[slot];
    CallFrame* c = currentcall();
    h.module = c ? c->module : nullptr;
    h.address = address;
    h.value = value;
    h.frame = currentframe();
    return 1;
}
