// The panel of the tube compressor compressor_tube: compressor2's knobs,
// the saturation of its tube stages and the bass-cut switch of its side
// chain; its gain-reduction meter is full at a reading of 48.
#pragma once

#include "CorvaneTrionGui/panels/dynamics/compressor2_gui.h"

class qvxPushButton;
class wxCommandEvent;

class compressor_tube_gui : public compressor2_gui {
public:
    static constexpr float kMeterDivisor = 48.0f;

    compressor_tube_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                        const wxPoint& position)
        : compressor2_gui(parent, module, engine, position, kMeterDivisor)
    {
    }

    wxString getBackgroundName() override { return "compressor_tube_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobSaturation(wxScrollEvent& event);
    // An on/off switch: sends the state the button took, and presses nothing.
    void OnButtonBasscut(wxCommandEvent& event);

private:
    qvxControl* m_pSaturation = nullptr;
    qvxPushButton* m_pBasscut = nullptr;  // sticky in the skin: it holds its state

    wxDECLARE_EVENT_TABLE();
};
