// The module kinds Corvane Trion knows and the categories of its module
// chooser. The product engine fills its lists from here once, at start-up;
// the generic engine creates modules through the records (by index or name).
#pragma once

#include <vector>

#include "engine/core/qvxEngineTypes.h"

// Appends the seven categories in chooser order.
void CvxLoadModuleCategories(std::vector<MODULE_CATEGORY_INFO>& categories);
// Appends the 78 module kinds in registry order, each with its allocators.
void CvxLoadModuleCores(std::vector<MODULE_CORE_INFO>& cores);
