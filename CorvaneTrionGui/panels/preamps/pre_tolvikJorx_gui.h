// The panel of the Tolvik Jorx preamp: the Jorx panel frame as it stands,
// Clean, Crunch and Ultra channels chosen with a three-position switch or
// the three select areas, a fat switch kept per channel by the module, and
// eight knobs. Its lamps are controls of the skin's.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxJorxPanelFrame.h"

class pre_tolvikJorx_gui : public qvxJorxPanelFrame {
public:
    using qvxJorxPanelFrame::qvxJorxPanelFrame;

    wxString getBackgroundName() override { return "pre_tolvikJorx_background.jpg"; }
    bool OnCreatePanelAndControls() override;

    void OnKnobFatSwitch(wxScrollEvent&) { switchFat(); }

private:
    wxDECLARE_EVENT_TABLE();
};
