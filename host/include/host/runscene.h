// The scene of a running app: loads the app folder into the engine, drives
// the scheduler once per tick and draws the display list.
#pragma once
#include "jz3/app.h"

class HostApp;
class Process;

class RunScene : public jz3DXGAppScene {
public:
    char* folder = nullptr;  // owned copy of the app folder, ending in a backslash

    RunScene(HostApp* app);
    // Cleans the Process for the next app: its run state, every variable
    // frame (the globals too), the app's types and functions; the program's
    // own icon comes back.
    ~RunScene() override;
    int render() override;
    int renderinit() override;

    // Title, object list, version file and icon of the app folder, then
    // module general and the first run of main.  0 when the app cannot
    // start (after the failing step's own message, if it has one).
    int loadapp(const char* appfolder);
    int readobjlist();

private:
    HostApp* app;
    Process* process;
};

// Texts of the run scene.
extern const char* const textnoversion;
