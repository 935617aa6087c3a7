// The script type "HS": a displayable object that holds the calendar, the
// parameter screen and the scene panel, updates and draws them while they are
// active, and writes the heroines' parameters into the store.
#pragma once
#include <cstdint>

#include "engine/image.h"
#include "parameter/parameter.h"
#include "parameter/scene.h"
#include "parameter/schedule.h"

class MethodDescriptor;

class CHSObject : public Image {
public:
    CSchedule schedule;
    CParameter parameter;
    CScene scene;
    int32_t running = 0;  // 1 from the first successful schedule_run on

    // Busy until the first calendar has been started and closed.
    CHSObject();
    ~CHSObject() override;

    int callmethod(int index) override;
    // Runs the active panels; the Image steps (animation, move, fade) do not run.
    void update() override;
    // Draws the active panels; the object's own sprite is never drawn.
    int render(int param) override;
    int clear() override;

    // The method list of "HS", built when the plug-in is loaded.
    static MethodDescriptor* methods;
};

// The method handlers of "HS".
int schedule_run(Object* self);
int schedule_setFlag(Object* self);
int schedule_getStatus(Object* self);
int parameter_setActing(Object* self);
int parameter_setMaxActing(Object* self);
int parameter_setCharm(Object* self);
int parameter_setMaxCharm(Object* self);
int parameter_setLove(Object* self);
int parameter_setMaxLove(Object* self);
int parameter_update(Object* self);
int hs_render(Object* self);
