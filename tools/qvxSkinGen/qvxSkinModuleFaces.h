// The faces of the preamp, power-amp, effect, cabinet, stomp-box, dynamics
// and tool panels, and the pictures only those panels use: the equaliser's
// seven-way type strip, the speaker cabinet's box, speaker and microphone
// buttons, the dynamics panels' vertical meters.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <vector>

namespace qvxSkin {

struct FaceLabel {
    const char* text;
    int x;   // centre
    int y;   // top
};

struct FaceLayout {
    const char* kind;
    int height;                    // 128 or 192; always 750 wide
    std::vector<FaceLabel> labels;
};

// One row per panel, in qvxSkinModuleFaceTable.cpp.
const std::vector<FaceLayout>& moduleFaceLayouts();

// Draws "<kind>_background.jpg" for every row over the kind's name plate,
// and the panels' own button and strip pictures; hands each to save.
void moduleFaces(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
