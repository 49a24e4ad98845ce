// The panel of the RMS compressor compressor2: compression, threshold,
// attack, release and output level, and the gain-reduction meter, full at a
// reading of 24.
#pragma once

#include "CorvaneTrionGui/panels/dynamics/qvxGainMeterPanel.h"

class qvxControl;
class wxScrollEvent;

class compressor2_gui : public qvxGainMeterPanel {
public:
    static constexpr float kMeterDivisor = 24.0f;

    compressor2_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position)
        : compressor2_gui(parent, module, engine, position, kMeterDivisor)
    {
    }

    wxString getBackgroundName() override { return "compressor2_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobCompression(wxScrollEvent& event);
    void OnKnobThreshold(wxScrollEvent& event);
    void OnKnobAttack(wxScrollEvent& event);
    void OnKnobRelease(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);

protected:
    // For the tube compressor, whose panel adds to these knobs.
    compressor2_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position,
                    float meterDivisor)
        : qvxGainMeterPanel(parent, module, engine, position, meterDivisor)
    {
    }
    // Loads the face and finds the five knobs and the meter.
    bool createKnobs(const char* face);

private:
    qvxControl* m_pCompression = nullptr;
    qvxControl* m_pThreshold = nullptr;
    qvxControl* m_pAttack = nullptr;
    qvxControl* m_pRelease = nullptr;
    qvxControl* m_pVolume = nullptr;

    wxDECLARE_EVENT_TABLE();
};
