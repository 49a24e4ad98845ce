// The stock parameters live below the modules, so that every kind names its
// ids from the one catalogue; the engine's callers reach it here as before.
#pragma once

#include "CorvaneTrion/params/CvxStockParameters.h"
