#pragma once
// The main program's shared state and helpers in one include.

#include "core/draworder.h"
#include "core/formula.h"
#include "core/random.h"
#include "desktop/entrants.h"
#include "desktop/globals.h"
#include "desktop/numtext.h"
#include "desktop/resultvalue.h"
