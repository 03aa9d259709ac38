#pragma once
// The main program's shared state and helpers in one include.

#include "core/draworder.h"
#include "core/entrants.h"
#include "core/formula.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/random.h"
#include "core/resultvalue.h"
