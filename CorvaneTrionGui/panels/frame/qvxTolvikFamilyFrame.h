// The base of a Tolvik family's panel frame (Hexan, Fernhold, Jorx) and of
// the Hexan plus panel: a family's preamp panel and its amplifier panel
// share one frame, and an amplifier's adds the power section's resonance and
// presence knobs. The amplifier's panel asks for them when it builds its
// face and binds their scroll rows in its own event table; the preamp's
// panel has neither.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class qvxTolvikFamilyFrame : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, CvxStockIds::kAmpResonance); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, CvxStockIds::kAmpPresence); }

    qvxControl* m_pResonance = nullptr;  // "IDS_RESONANCE"; the amplifier's only
    qvxControl* m_pPresence = nullptr;   // "IDS_PRESENCE"; the amplifier's only

protected:
    // Looks up "IDS_RESONANCE" and then "IDS_PRESENCE" when wanted, and
    // remembers the answer for showPowerKnobs.
    void lookUpPowerKnobs(bool wanted);
    // Shows resonance and then presence, through holder, on a panel that
    // has them; on one without, reads nothing.
    void showPowerKnobs(float& holder);

private:
    bool m_powerKnobs = false;  // the amplifier's face: the two knobs are its own
};
