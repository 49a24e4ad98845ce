// The stock rows that stand for another: the panels of the generic
// amplifiers and preamps send the "Amp ..." and "Preamp ..." rows, a host's
// automation may send either, and a kind treats the alias exactly as its
// base, so both reach one field. A row is an alias only for the families it
// names: an amplifier does not answer the preamps' output row, nor a preamp
// the amplifiers' presence and output rows.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

// The families that read alias rows, as bits of CvxIdAlias::families.
namespace CvxAliasFamily {
inline constexpr uint32_t kAmps = 1;     // the generic amplifiers
inline constexpr uint32_t kPreamps = 2;  // the generic preamps
}  // namespace CvxAliasFamily

struct CvxIdAlias {
    int32_t id;         // the row sent
    int32_t baseId;     // the row the kind answers it as
    uint32_t families;  // CvxAliasFamily bits
};

inline constexpr CvxIdAlias kCvxIdAliases[] = {
    {CvxStockIds::kAmpBass, CvxStockIds::kBass, CvxAliasFamily::kAmps | CvxAliasFamily::kPreamps},
    {CvxStockIds::kAmpMid, CvxStockIds::kMid, CvxAliasFamily::kAmps | CvxAliasFamily::kPreamps},
    {CvxStockIds::kAmpTreble, CvxStockIds::kTreble, CvxAliasFamily::kAmps | CvxAliasFamily::kPreamps},
    {CvxStockIds::kAmpPresence, CvxStockIds::kPresence, CvxAliasFamily::kAmps},
    {CvxStockIds::kPowerampOutputLevel, CvxStockIds::kOutputLevel, CvxAliasFamily::kAmps},
    {CvxStockIds::kPreampOutputLevel, CvxStockIds::kOutputLevel, CvxAliasFamily::kPreamps},
};

// The base row a kind of the family answers id as; any other id as it is.
constexpr int32_t cvxBaseId(int32_t id, uint32_t family)
{
    for (const CvxIdAlias& a : kCvxIdAliases)
        if (a.id == id && (a.families & family))
            return a.baseId;
    return id;
}
