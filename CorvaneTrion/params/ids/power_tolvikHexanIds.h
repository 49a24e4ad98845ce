// The parameter ids power_tolvikHexan answers: those of its feedback section,
// named in feedbackPowerSection.h for both kinds that run one.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/feedbackPowerSectionIds.h"

namespace power_tolvikHexanIds {
using namespace feedbackPowerSectionIds;
}  // namespace power_tolvikHexanIds
