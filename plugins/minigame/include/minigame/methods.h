// The script methods of CDash, in registry order.  Entry 12 repeats entry
// 11: methods are found by their position in the list, so the three after
// it keep their numbers.
#pragma once
#include "engine/object.h"

int cdash_init(Object* self);
int cdash_play(Object* self);
int cdash_demoplay(Object* self);
int cdash_iswin(Object* self);
int cdash_setVoiceflag(Object* self);
int cdash_setBGMflag(Object* self);
int cdash_setSEflag(Object* self);
int cdash_tutorial(Object* self);
int cdash_initscore(Object* self);
int cdash_inithiscore(Object* self);
int cdash_ishiscore(Object* self);
int cdash_inetrank(Object* self);
int cdash_getscore(Object* self);
