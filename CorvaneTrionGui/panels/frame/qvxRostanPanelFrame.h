// The Rostan panels' frame, the preamp's and the amplifier's, which are the
// same face: seven knobs on the 1-to-12 dial while the module keeps 0 to 10
// (the reverb 0 to 100), mapped by the Rostan dial pair both ways; an
// unscaled output knob; the gain-channel button (kClean inverted) and the
// boost, which send and notify but do not reflect, as they already show
// their new state. No enabling rules of its own.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class qvxRostanPanelFrame : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnReflectPresetOnGUI() override;

    void OnKnobNormal(wxScrollEvent&);
    void OnKnobPre(wxScrollEvent&);
    void OnKnobPost(wxScrollEvent&);
    void OnKnobReverb(wxScrollEvent&);
    void OnKnobBass(wxScrollEvent&);
    void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&);
    void OnKnobOutputAdjust(wxScrollEvent&);
    void OnButtonGainChannel(wxCommandEvent&);
    void OnButtonBoost(wxCommandEvent&);

    qvxControl* m_pNormal = nullptr;
    qvxControl* m_pPre = nullptr;
    qvxControl* m_pPost = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxPushButton* m_pGainChannel = nullptr;  // pressed: kClean false
    qvxPushButton* m_pBoost = nullptr;

protected:
    // Loads the XRC panel resourceId and looks up the controls.
    bool createFace(const char* resourceId);

private:
    // The dial's reading mapped onto the parameter's range, times scale.
    void sendDial(qvxControl* c, int32_t id, float scale = 1.0f);
    // The parameter divided by scale, shown on the dial's scale.
    void showDial(qvxControl* c, int32_t id, float& holder, float scale = 1.0f);

    wxDECLARE_EVENT_TABLE();
};
