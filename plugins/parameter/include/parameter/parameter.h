// The parameter screen: both heroines' level images, three gauges each
// (acting, charm, love) against their maxima, animated faces and dots, and
// two detail panels with the numbers; it slides in over the calendar and
// out again when its OK bar is clicked.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "parameter/anisprite.h"
#include "parameter/gauge.h"
#include "parameter/hsstore.h"
#include "parameter/panelsprite.h"
#include "parameter/slide.h"

class CHSObject;

class CParameter {
public:
    panelslide slide;
    int32_t active = 0;
    int32_t shown = 0;  // fully in, until fully out
    mousestate mouse;
    CHSObject* owner = nullptr;
    int32_t hover = -1, prevhover = -1, hovercount = 0;
    int32_t detail = -1;  // detail panel shown: -1, 0 or 1

    spriteptr back;
    std::array<spriteptr, 3> highlights;  // by region
    std::array<spriteptr, 3> tooltips;    // by region
    std::array<spriteptr, 2> details;     // by heroine
    std::array<spriteptr, 4> levels;      // level and small level of heroine 0, then of heroine 1
    std::vector<std::unique_ptr<CAniSprite>> animations;
    std::array<std::unique_ptr<CGauge>, 6> gauges;  // heroine 0 acting, charm, love, then heroine 1
    std::array<StatusRecord, 2> status;

    CParameter() = default;
    CParameter(const CParameter&) = delete;
    CParameter& operator=(const CParameter&) = delete;

    int open();
    void update();
    int draw(int param);
    void release();

private:
    void build();
    void writedetail(int heroine);
};
