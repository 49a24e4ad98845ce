// The parameter ids power_tolvikFernhold answers: those of its feedback section,
// named in feedbackPowerSection.h for both kinds that run one.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/feedbackPowerSectionIds.h"

namespace power_tolvikFernholdIds {
using namespace feedbackPowerSectionIds;
}  // namespace power_tolvikFernholdIds
