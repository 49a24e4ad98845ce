// The options every engine of the process shares, as the user edits them:
// module height or automatic stretching, host automation, a one-time log
// file at the next start, a default cabinet when an amplifier is created
// and the start-up quality mode. setPlugin reads "options.ini" and shows
// it; the handlers keep the choices in the members; "Done" writes all five
// (each write replaces the file through a temporary one, so a failed write
// keeps the old file, and is reported) and ends the modal loop. Closing by
// the close box writes nothing.
//
// GUI thread only; modal.
#pragma once

#include "gui/rack/qvxMessageDialog.h"

#include <wx/dialog.h>

#include <cstdint>

class Xi_miscNativeAccess;
class qvxSlider;
class wxCheckBox;
class wxRadioButton;

class Cvxoptions : public wxDialog {
public:
    static constexpr int kDialogId = 10133;
    static constexpr int kLoadDefaultCabId = 10007;
    static constexpr int kRealTimeId = 10008;
    static constexpr int kMixDownId = 10009;
    static constexpr int kLogOnceId = 10010;
    static constexpr int kDoneId = 10134;
    static constexpr int kModuleHeightId = 10135;
    static constexpr int kAutoStretchId = 10136;
    static constexpr int kEnableAutomationId = 10141;

    Cvxoptions();
    Cvxoptions(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxSize(400, 300), long style = wxDEFAULT_DIALOG_STYLE);
    ~Cvxoptions() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxDEFAULT_DIALOG_STYLE);

    // Remembers the engine, reads the five options and shows them.
    void setPlugin(Xi_miscNativeAccess* plugin);
    void refreshControls();
    // Takes the module height from the controls and writes the five options.
    void assimilateOptions();

    void OnAutoStretch(wxCommandEvent& event);
    void OnEnableAutomation(wxCommandEvent& event);
    void OnLogOnce(wxCommandEvent& event);
    void OnLoadDefaultCab(wxCommandEvent& event);
    void selectRealTimeMode(wxCommandEvent& event);
    void selectMixDownMode(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

    autoModalWindow m_autoModal;               // the dialog's place on the rack's modal-window stack
    Xi_miscNativeAccess* m_pPlugin = nullptr;  // engine whose options are edited; not owned
    int32_t m_unitHeight = 0;                  // "unit_height": 0 stretches, else the module height
    bool m_enableAutomation = true;            // "enable automation"
    bool m_autoSelectCabs = true;              // "auto select cabs"
    bool m_qualityMode = false;                // "qualitymode": true is mix-down
    bool m_logOnce = false;                    // "log once"
    wxCheckBox* m_pAutoStretchCheck = nullptr;
    qvxSlider* m_pModuleHeightSlider = nullptr;
    wxCheckBox* m_pEnableAutomationCheck = nullptr;
    wxCheckBox* m_pLogOnceCheck = nullptr;
    wxCheckBox* m_pLoadDefaultCabCheck = nullptr;
    wxRadioButton* m_pRealTimeRadio = nullptr;
    wxRadioButton* m_pMixDownRadio = nullptr;

private:
    void createControls();
    // The slider's value read-out as a whole number, truncated toward zero.
    int32_t sliderHeight() const;

    wxDECLARE_DYNAMIC_CLASS(Cvxoptions);
    wxDECLARE_EVENT_TABLE();
};
