// The faces of the preamp, power-amp, effect, cabinet, stomp-box, dynamics
// and tool panels, and the pictures only those panels use: the equaliser's
// seven-way type strip, the speaker cabinet's box, speaker and microphone
// buttons, the dynamics panels' vertical meters.
#pragma once

#include "CorvaneTrionGui/main/cvxModuleFaceTable.h"
#include "widgets/bitmaps/qvxBitmap.h"

#include <vector>

namespace qvxSkin {

// The faces' sizes and words, which the MIDI map reads too.
using FaceLabel = CvxFaceLabel;
using FaceLayout = CvxFaceLayout;
inline const std::vector<FaceLayout>& moduleFaceLayouts()
{
    return cvxModuleFaceLayouts();
}

// Draws "<kind>_background.jpg" for every row over the kind's name plate,
// and the panels' own button and strip pictures; hands each to save.
void moduleFaces(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
