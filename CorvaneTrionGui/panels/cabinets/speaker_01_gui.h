// The panel of the speaker cabinet speaker_01: three buttons open the pages
// of the cabinet's size, its speakers and its microphone, and show the module
// back (the speakers button's picture the speaker count, the microphone's the
// microphone, the cabinet's tip the size in inches); bass, treble and the two
// stress amounts as on the convolver's panel. A drive knob that a skin may
// show is taken and does nothing.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class speaker_01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "speaker_01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnButtonCabinet(wxCommandEvent& event);
    void OnButtonSpeakers(wxCommandEvent& event);
    void OnButtonMicrophone(wxCommandEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobTypeA(wxScrollEvent& event);
    void OnKnobTypeB(wxScrollEvent& event);

    // The speakers button's picture for a speaker count: 31 one, 32 two,
    // 33 four (any other count shows one).
    static int speakersType(int32_t count);
    // The microphone button's picture: 40 none, 41 + model for models 0..19;
    // a model outside them (a damaged program) shows none.
    static int microphoneType(bool inUse, int32_t model);
    // The cabinet button's tip for a box of w x h x d centimetres.
    static wxString cabinetTip(float width, float height, float depth);

private:
    // Runs the page, then builds the module again from what the page left
    // in its records, closed by "Done" or by its close box alike.
    void openPage(int32_t page);
    void restartFade();

    qvxControl* m_pBass = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pTypeA = nullptr;
    qvxControl* m_pTypeB = nullptr;
    qvxPushButton* m_pCabinet = nullptr;
    qvxPushButton* m_pSpeakers = nullptr;
    qvxPushButton* m_pMicrophone = nullptr;

    wxDECLARE_EVENT_TABLE();
};
