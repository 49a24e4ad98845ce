// The VST host module's panel: the hosted plug-in's name (a stored one whose
// library is missing marked so), its programs in a drop-down (as many as it
// has, up to the first without a name, at most 128, the current one
// selected), a button that
// opens or closes the plug-in's editor (usable only while the module runs a
// plug-in), a button for the plug-in manager, and the input and output
// levels. Everything goes through the module's parameter ids; the panel
// keeps nothing of the plug-in itself.
#pragma once

#include "CorvaneTrion/params/ids/vsthostIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxDropDown;
class qvxPushButton;
class qvxStaticText;
class wxCommandEvent;
class wxScrollEvent;

class vsthost_gui : public qvxPanelFrame {
public:
    static constexpr int kMaxPrograms = vsthostIds::kMaxListedPrograms;

    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "vsthost_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnButtonGUI(wxCommandEvent& event);
    void OnButtonLoad(wxCommandEvent& event);
    void OnDropdownPresets(wxCommandEvent& event);
    void OnKnobInput(wxScrollEvent& event);
    void OnKnobOutput(wxScrollEvent& event);

    qvxPushButton* m_pButtonGUI = nullptr;
    qvxStaticText* m_pTextProductName = nullptr;
    qvxDropDown* m_pDropdownPresets = nullptr;
    qvxControl* m_pKnobInput = nullptr;
    qvxControl* m_pKnobOutput = nullptr;

    wxDECLARE_EVENT_TABLE();
};
