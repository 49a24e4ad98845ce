// The slots of the splitter modules: utl_splitter_a_gui marks where chain A
// (or, after setChainB, chain B) begins; utl_splitter_merge_gui mixes the
// two chains again with two pan controls, the mix between the chains, the
// invert switch of chain B and the mix as two percentages. Both are built
// from the skin's panels "IDS_UTL_SPLITTER_GUI" and
// "IDS_UTL_SPLITTER_MERGE_GUI" and carry no header buttons. GUI thread only.
#pragma once

#include "gui/modulepanel/qvxModulePanel.h"

class qvxControl;
class qvxPushButton;
class qvxStaticText;
class wxScrollEvent;

class utl_splitter_a_gui : public qvxModulePanel {
public:
    utl_splitter_a_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                       const wxPoint& position);

    int getButtonFlags() override { return 0; }
    wxString getBackgroundName() override;
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;

    // The panel marks chain B. Answers true.
    bool setChainB();

    bool m_isChainB = false;
};

class utl_splitter_merge_gui : public qvxModulePanel {
public:
    // The merge module's parameters.
    static constexpr int32_t kPanA = 230;
    static constexpr int32_t kPanB = 231;
    static constexpr int32_t kMix = 141;
    static constexpr int32_t kInvert = 19;

    utl_splitter_merge_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                           const wxPoint& position);

    int getButtonFlags() override { return 0; }
    wxString getBackgroundName() override { return "utl_splitter_merge_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    // A control's value as the module takes it: mirrored for a reversed
    // range, whole and within the range in integer mode.
    static float controlValue(const qvxControl* control);
    // "%d/%d": chain A's and chain B's share of a mix of 0..100.
    static wxString blendText(float mix);

    void OnPanA(wxScrollEvent& event);
    void OnPanB(wxScrollEvent& event);
    void OnMix(wxScrollEvent& event);
    void OnInvert(wxCommandEvent& event);
    void OnResetBlend(wxCommandEvent& event);

    qvxControl* m_pPanA = nullptr;         // "IDS_PAN_A"; null when the skin lacks it
    qvxControl* m_pPanB = nullptr;         // "IDS_PAN_B"
    qvxControl* m_pMix = nullptr;          // "IDS_MIX"
    qvxPushButton* m_pInvert = nullptr;    // "IDS_INVERT"
    qvxStaticText* m_pSayBlend = nullptr;  // "IDS_SAY_BLEND"

private:
    wxDECLARE_EVENT_TABLE();
};
