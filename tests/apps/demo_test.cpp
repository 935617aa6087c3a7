#include "apptest.h"
