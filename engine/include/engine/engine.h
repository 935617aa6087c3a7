// The engine's records and operations, for the program and the plug-ins.
#pragma once
#include "engine/argstack.h"
#include "engine/bytes.h"
#include "engine/convert.h"
#include "engine/evententry.h"
#include "engine/export.h"
#include "engine/object.h"
#include "engine/plugin.h"
#include "engine/process.h"
