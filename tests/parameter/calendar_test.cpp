#include "hstest.h"
