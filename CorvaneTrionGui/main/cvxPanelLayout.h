// Where a kind's panel puts each control and each caption of its own, and
// which parameter each control sends: read from the panel itself, built
// once from the skin the way the rack builds it but with no module and no
// engine behind it, so that nothing is sent anywhere. GUI thread.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

struct CvxPanelControl {
    wxString name;      // its XRC id ("IDS_DRIVE")
    int32_t parameter;  // the id it sends
    wxRect rect;        // on the panel's face
    int buttonType;     // a push button's skin type; -1 for other controls
    wxString label;     // the words the control prints by itself ("CHANNEL"); empty when none
};

struct CvxPanelText {
    wxString text;  // as the skin prints it
    wxRect rect;
};

struct CvxPanelLayout {
    bool built = false;  // false: the kind has no panel, or its skin did not load
    wxString face;       // the face picture's name without "_background.jpg"
    std::vector<CvxPanelControl> controls;
    std::vector<CvxPanelText> texts;  // the skin's caption texts (the amplifiers')
};

// Controls a player sets and holds: knobs, sliders, switches and the
// buttons that stay pressed. Momentary buttons are left out: they open a
// page, a file or a plug-in's window, or step a value, and pressing one for
// its id would do that.
CvxPanelLayout cvxReadPanelLayout(const std::string& kind);
