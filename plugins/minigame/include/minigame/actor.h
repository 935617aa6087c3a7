// Everything that moves in the mini-game is an actor: a sprite that is also
// a link of an actor list, plays a frame animation read from a text file,
// has a hit geometry and a few per-frame operations that the game object
// calls in a fixed order.
//
// Animation file: a text file of records.  A line starting with "0" begins
// a picture record: eight lines of one integer each (the second to fifth
// are the source rectangle left, top, right, bottom; the eighth the
// duration in frames), then one line that is skipped.  A line starting with
// "1" begins a continue record: the next line is the path of the animation
// to go on with (the same path loops).  Any other line is skipped.  Lines
// are read 259 characters at a time, so a longer line arrives as several.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jz3/listnode.h"
#include "jz3/sprite.h"

// Kinds of animation records.
enum : int32_t {
    actorpicture = 0,
    actorcontinue = 1,
};

// One record as the reader parses it.
struct ActorAnimRecord {
    int32_t kind = actorpicture;
    int32_t values[8] = {};  // picture: first to eighth value
    std::string name;        // continue: the path, without its line feed
};

// Parses the text of an animation file (line ends already as read in text
// mode).  Numbers beyond the int range saturate; a record cut off by the end
// of the text is dropped.
void parseanimfile(std::string_view text, std::vector<ActorAnimRecord>& out);

// How many files a read follows while the first record of what it read is
// a continue record.
constexpr int maxanimchain = 16;

// One record of an actor's animation list.
class ActorAnimFrame : public jz3ListNode {
public:
    int32_t kind = actorpicture;
    int32_t values[8] = {};
    char name[260] = {};

    ActorAnimFrame() = default;
    ~ActorAnimFrame() override;
    ActorAnimFrame* nextframe() const { return static_cast<ActorAnimFrame*>(next); }
    // The source rectangle of a picture record.
    plat::rect rect() const { return plat::rect{values[1], values[2], values[3], values[4]}; }
    int32_t duration() const { return values[7]; }
};

class Actor : public jz3Sprite, public jz3ListNode {
public:
    int32_t hitsize = 0;     // diameter of the hit circle; width of a player's or ball's box
    int32_t hitheight = 0;   // height of the box (ball)
    int32_t hitx = 0;        // offset of the hit centre from the position
    int32_t hity = 0;
    int32_t finished = 0;    // a hazard that is done; the game object removes it
    int32_t stun = 0;        // frames of stun left; a stunned enemy does not hurt
    int32_t activated = 0;   // set at the first-half point
    int32_t direction = 0;   // direction code: 0 down, 2 right, 4 up, 6 left, odd the diagonals, 9 none yet
    float speed = 0;
    int32_t animcounter = 0; // frames the current record has been shown
    char animfile[260] = {}; // the animation file last read
    ActorAnimFrame* frames = nullptr;
    ActorAnimFrame* curframe = nullptr;
    // An enemy's wind-up counter (rush, barrier pose or attack), which the
    // demonstration player watches; 0 for every other actor.
    int32_t windup = 0;

    Actor();
    ~Actor() override;

    // Loads the class's images, animations and sounds; 0 when the actor's
    // own image failed.
    virtual int init();
    virtual void update();
    // Draws the current frame's rectangle; nothing when an animation was
    // read and gave no records; the whole image when none was ever read.
    virtual int draw(int front);
    // Non-zero when the damage took effect.
    virtual int damage();
    // Non-zero when the circle of radius r at (x, y) touches the actor.
    virtual int hitTest(int x, int y, int r);
    virtual void activate();

    // The per-frame step: the animation step unless the class has its own.
    void renderinit() override;

    // Replaces the records with those of the file; 1, or 0 when the file
    // cannot be opened (the actor then has no records).
    int readanimfile(const char* path);
    void stepanimation();
    // The circle test that most classes use as their hit test.
    int circlehittest(int px, int py, int r);

    Actor* nextactor() const { return static_cast<Actor*>(next); }
};

// Squared distances and radii for the collision tests, wide enough that no
// pair of int coordinates overflows; within the field they are the same as
// in 32 bits.
using widesquare = __int128;
inline widesquare distancesquared(int ax, int ay, int bx, int by) {
    widesquare dx = widesquare(ax) - bx, dy = widesquare(ay) - by;
    return dx * dx + dy * dy;
}
inline widesquare squared(int64_t v) { return widesquare(v) * v; }

// Float coordinates to integers, truncated toward zero and saturated.
int trunci(double v);
