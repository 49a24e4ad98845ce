#include "CorvaneTrionGui/main/cvxPanelCaptions.h"

#include "CorvaneTrion/params/CvxIdAliases.h"
#include "CorvaneTrion/params/ids/amp_07Ids.h"
#include "CorvaneTrion/params/ids/ped_screamerIds.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "gui/rack/qvxMapCaptions.h"

namespace {

struct CaptionRow {
    const char* kind;
    int32_t parameter;     // the id the panel sends
    const char* caption;   // as the panel prints it
};

// One row per control a player maps; a control the panel names only with
// its group ("NORMAL" under "ORANGE CHANNEL") carries the group too, and an
// id a knob sets in other units says so.
const CaptionRow kCaptions[] = {
    {"ped_screamer", ped_screamerIds::kDrive, "DRIVE"},
    {"ped_screamer", ped_screamerIds::kTone, "TONE"},
    {"ped_screamer", ped_screamerIds::kVolume, "VOLUME"},
    {"ped_screamer", ped_screamerIds::kGermanium, "GERMANIUM"},
    {"ped_screamer", ped_screamerIds::kBass, "BASS"},
    {"ped_screamer", ped_screamerIds::kBassDb, "BASS (dB)"},
    {"ped_screamer", ped_screamerIds::kMid, "MIDDLE"},
    {"ped_screamer", ped_screamerIds::kMidDb, "MIDDLE (dB)"},
    {"ped_screamer", ped_screamerIds::kMix, "MIX"},
    {"amp_07", amp_07Ids::kGain1, "GAIN"},
    {"amp_07", qvxcGenericAmpIds::kAmpBass, "BASS"},
    {"amp_07", qvxcGenericAmpIds::kAmpMid, "MID"},
    {"amp_07", qvxcGenericAmpIds::kAmpTreble, "TREBLE"},
    {"amp_07", qvxcGenericAmpIds::kAmpPresence, "PRESENCE"},
    {"amp_07", amp_07Ids::kDrive, "DRIVE"},
    {"amp_07", qvxcGenericAmpIds::kOutputAdjust, "OUTPUT"},
    {"amp_07", amp_07Ids::kOrangeNormal, "ORANGE CHANNEL NORMAL"},
    {"amp_07", amp_07Ids::kOrangeClean, "ORANGE CHANNEL CLEAN"},
    {"amp_07", amp_07Ids::kOrangeModern, "ORANGE CHANNEL MODERN"},
    {"amp_07", amp_07Ids::kRedNormal, "RED CHANNEL NORMAL"},
    {"amp_07", amp_07Ids::kRedVintage, "RED CHANNEL VINTAGE"},
};

}  // namespace

wxString cvxPanelCaption(const std::string& kind, int32_t parameter)
{
    // An amplifier's panel sends the "Amp ..." rows, and the map holds the
    // rows they stand for: both name the one control.
    const bool amplifier = kind.rfind("amp_", 0) == 0;
    const auto base = [amplifier](int32_t id) { return amplifier ? cvxBaseId(id, CvxAliasFamily::kAmps) : id; };
    for (const CaptionRow& row : kCaptions)
        if (kind == row.kind && base(row.parameter) == base(parameter))
            return row.caption;
    return wxString();
}

void cvxInstallPanelCaptions()
{
    qvxSetCaptionFinder(&cvxPanelCaption);
}
