// The tube-stage page: edits one stage's parameter record in place (tube
// type, characteristic, configuration, the schematic's values and the
// non-physical tweaks), shows two read-outs of the prepared stage, prepares
// the module's stage on "Apply", and runs its analyses (Bode curves,
// transfer function, sine and transient responses) on private stages built
// from the record, never on the module's. The controls keep no copy of the
// record: every slider is bound to its field. GUI thread only.
#pragma once

#include "gui/tweak/qvxTweakSupport.h"

#include <wx/dialog.h>

#include <cstdint>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class qvxSlider;
class qvxStaticBitmap;
class Xi_miscCoreAccess;
struct qvxcTubeParams;
template <typename T, int Q>
class Xi_qvxcTube;
template <typename T, int Q>
class qvxBodeFlogger;

class TweakModuleTubeV2 : public wxDialog {
public:
    TweakModuleTubeV2();
    TweakModuleTubeV2(wxWindow* parent, wxWindowID id, const wxString& caption,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // The record, its module, the stage(s) "Apply" prepares and the board
    // entry's flags (bit 0 keeps the plate-to-grid feedback slider); then
    // the record is shown.
    void setStruct(qvxcTubeParams* params, Xi_miscCoreAccess* module, Xi_qvxcTube<float, 0>* stages,
                   int32_t stageCount, int32_t flags);
    void setStruct(qvxcTubeParams* params, Xi_miscCoreAccess* module, Xi_qvxcTube<double, 1>* stages,
                   int32_t stageCount, int32_t flags);

    void refresh();
    bool storeCharacter();
    void updateBypassText(bool valid);
    void updateMillerText(bool valid);

    // The read-out texts for a frequency the stage reports.
    static wxString bypassText(bool valid, float hz, float gainDb);
    static wxString millerText(bool valid, float hz);

    // Context, written by setStruct only.
    qvxcTubeParams* m_pParams = nullptr;              // the record edited; not owned
    Xi_qvxcTube<float, 0>* m_pStagesFloat = nullptr;  // the module's stage, float engine; not owned
    Xi_qvxcTube<double, 1>* m_pStagesDouble = nullptr;// the same, double engine; not owned
    int32_t m_iStageCount = 0;                        // "Apply" is enabled above 0
    Xi_miscCoreAccess* m_pModule = nullptr;           // owner of the stage; not owned
    int32_t m_iFlags = 0;                             // the board entry's flags

    wxChoice* m_pTubeTypeChoice = nullptr;
    wxCheckBox* m_pOnlyInternalsCheck = nullptr;
    wxChoice* m_pCharacterChoice = nullptr;
    wxRadioButton* m_pPlateFollowerRadio = nullptr;
    wxRadioButton* m_pPushPullRadio = nullptr;
    wxRadioButton* m_pSingleEndedRadio = nullptr;
    qvxSlider* m_pSupplySlider = nullptr;
    qvxSlider* m_pPlateLoadSlider = nullptr;
    qvxSlider* m_pAttenuationSlider = nullptr;
    qvxSlider* m_pPlateGridFeedbackSlider = nullptr;  // destroyed for entries without flag bit 0
    qvxSlider* m_pCathodeResistorSlider = nullptr;
    wxCheckBox* m_pCathodeCapacitorCheck = nullptr;
    qvxSlider* m_pCathodeCapacitorSlider = nullptr;
    qvxSlider* m_pGridResistorSlider = nullptr;
    qvxSlider* m_pCouplingSlider = nullptr;
    qvxSlider* m_pClassSlider = nullptr;
    wxCheckBox* m_pBiasVoltCheck = nullptr;
    qvxSlider* m_pBiasVoltSlider = nullptr;
    wxButton* m_pSineButton = nullptr;
    wxButton* m_pTransientButton = nullptr;
    wxButton* m_pTransferButton = nullptr;
    wxButton* m_pBodeButton = nullptr;
    qvxSlider* m_pClipLimitSlider = nullptr;
    qvxSlider* m_pClipSoftnessSlider = nullptr;
    qvxSlider* m_pBiasOffsetSlider = nullptr;
    qvxSlider* m_pBiasShiftSlider = nullptr;
    qvxSlider* m_pTrebleBoostSlider = nullptr;
    qvxSlider* m_pBiasAdjustSlider = nullptr;
    qvxSlider* m_pHeadroomSlider = nullptr;
    qvxStaticBitmap* m_pSchematicBitmap = nullptr;
    wxStaticText* m_pBypassText = nullptr;
    wxStaticText* m_pMillerText = nullptr;
    wxButton* m_pApplyButton = nullptr;
    wxCheckBox* m_pDisableCheck = nullptr;

    // Ids of the controls not kept in members.
    static constexpr int kEditInternalsId = 10028;
    static constexpr int kDoneId = 10030;

    void OnCloseWindow(wxCloseEvent& event);
    void OnTubeTypeSelected(wxCommandEvent& event);
    void OnEditInternalsClick(wxCommandEvent& event);
    void OnPlateFollowerSelected(wxCommandEvent& event);
    void OnPushPullSelected(wxCommandEvent& event);
    void OnSingleEndedSelected(wxCommandEvent& event);
    void OnPlateLoadScroll(wxScrollEvent& event);
    void OnCathodeResistorScroll(wxScrollEvent& event);
    void OnCathodeCapacitorCheck(wxCommandEvent& event);
    void OnCathodeCapacitorScroll(wxScrollEvent& event);
    void OnGridResistorScroll(wxScrollEvent& event);
    void OnBiasVoltCheck(wxCommandEvent& event);
    void OnSineClick(wxCommandEvent& event);
    void OnTransientClick(wxCommandEvent& event);
    void OnTransferClick(wxCommandEvent& event);
    void OnBodeClick(wxCommandEvent& event);
    void OnApplyClick(wxCommandEvent& event);
    void OnDoneClick(wxCommandEvent& event);
    void OnDisableCheck(wxCommandEvent& event);

private:
    void Init();
    void CreateControls();
    void store(qvxcTubeParams* params, Xi_miscCoreAccess* module, int32_t stageCount, int32_t flags);
    float stageBypassFrequency() const;
    float stageBypassGain() const;
    float stageMillerFrequency() const;
    void prepareStages(float sampleRate);

    wxDECLARE_DYNAMIC_CLASS(TweakModuleTubeV2);
    wxDECLARE_EVENT_TABLE();
};

// The page as the tweak dialog's board and module panels run it for a
// tube-stage entry: built over parent, handed the entry, shown modally.
void qvxRunTubePage(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry& entry,
                    const wxString& caption, wxWindowID id);
// Installs qvxRunTubePage for the tube-stage entries.
void qvxInstallTubePage();

// The Bode view's measurement: a private stage prepared from a copy of the
// record at 44100 Hz (the plate follower's step, else the push-pull step
// with the sweep and its negation), sixteen sweeps recorded in the given
// recorder as the reference and probe 959. Needs no display.
void qvxSweepTubeStage(const qvxcTubeParams& record, qvxBodeFlogger<double, 1>& flogger);
