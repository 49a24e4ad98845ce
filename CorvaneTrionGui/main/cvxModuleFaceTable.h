// The words painted on the module faces of the preamps, power amps, effects,
// cabinets, stomp boxes, dynamics and tools, and where: the skin generator
// paints them into "<face>_background.jpg", and the MIDI map reads the one
// beside each control as the control's caption, so both read this one table.
// Data only: no toolkit, no drawing.
#pragma once

#include <string>
#include <vector>

struct CvxFaceLabel {
    const char* text;
    int x;  // centre
    int y;  // top
};

struct CvxFaceLayout {
    const char* kind;  // the face's name: "<kind>_background.jpg"
    int height;        // 128 or 192; always 750 wide
    std::vector<CvxFaceLabel> labels;
};

// One row per face, in cvxModuleFaceTable.cpp.
const std::vector<CvxFaceLayout>& cvxModuleFaceLayouts();
// The row of the face named face ("ped_overdrive" for
// "ped_overdrive_background.jpg"); null for a face without painted words
// (the amplifiers print their captions as skin texts).
const CvxFaceLayout* cvxFindFaceLayout(const std::string& face);

// The push buttons whose pictures carry their own word ("pushbutton_on_<type>.png"
// and "pushbutton_off_<type>.png"), by skin type; the word on the button is its
// caption where none stands beside it.
struct CvxButtonFace {
    int type;
    int w, h;
    const char* text;
    bool offOnly;  // drawn released only
};

const std::vector<CvxButtonFace>& cvxButtonFaces();
// Null for a type whose picture carries no word of this table.
const CvxButtonFace* cvxFindButtonFace(int type);
