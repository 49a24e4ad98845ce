// The parameter ids ped_screamer answers; its setters, its panel and its
// tests name them from here. Each knob answers two ids: the pedal's own,
// which the panel sends and the host automates, and a second one, which the
// preparation re-applies the stored value through; three of the second ids
// have no stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ped_screamerIds {
inline constexpr int32_t kDrive = CvxStockIds::kDistpedalGain;  // knob 0..10
inline constexpr int32_t kDriveUnlisted = 51;
inline constexpr int32_t kTone = CvxStockIds::kDistpedalTone;  // knob 0..10
inline constexpr int32_t kToneUnlisted = 52;
inline constexpr int32_t kVolume = CvxStockIds::kDistpedalOutputVolume;  // dB
inline constexpr int32_t kVolumeUnlisted = 109;              // also how a drive change re-applies the volume
inline constexpr int32_t kGermanium = 60;                    // bool, the panel's alone; stored as 2006 or 0
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;  // percent wet
inline constexpr int32_t kDryWetMix = CvxStockIds::kDryWetMix;
inline constexpr int32_t kBass = CvxStockIds::kDistpedalBass;  // knob 0..10, stored as 1.6 k - 8 dB
inline constexpr int32_t kBassDb = CvxStockIds::kDb1;          // "Db (1st)": the band's dB, stored as given
inline constexpr int32_t kMid = CvxStockIds::kDistpedalMid;    // knob 0..10, stored as 1.6 k - 8 dB
inline constexpr int32_t kMidDb = CvxStockIds::kDb2;           // "Db (2nd)": the band's dB, stored as given
}  // namespace ped_screamerIds
