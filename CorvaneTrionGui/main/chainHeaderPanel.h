// The first panel of the rack: what belongs to the whole chain rather than
// to one module (input and output levels and meters, auto-level buttons,
// banks and programs, help, about and options, the CPU load). A module
// panel without a module: its knobs drive the engine's own parameters 202
// and 28, everything else goes to engine operations.
//
// Window work is GUI-thread only. refreshPresetList and showCpuLoad may be
// called from any thread: off the GUI thread they post themselves to it.
// reflectPresetOnGUI(false) (the base's) is the entry for level changes the
// engine makes itself.
#pragma once

#include "gui/modulepanel/qvxModulePanel.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>

class qvxControl;
class qvxDropDown;
class qvxPushButton;
class qvxStaticText;
class wxScrollEvent;
class wxTimerEvent;

class chainHeaderPanel : public qvxModulePanel {
public:
    static constexpr int kMeterTimerId = 101;
    static constexpr int kMeterPeriod = 100;     // ms
    static constexpr int kNormalizeTicks = 50;   // the button pops up on the tick after these
    static constexpr int32_t kInputLevel = 202;  // engine parameter, dB
    static constexpr int32_t kOutputLevel = 28;  // engine parameter, dB
    static constexpr int kOptionsRealTime = 88;  // options button image set, 32-bit engine
    static constexpr int kOptionsMixDown = 96;   // the same in the 64-bit engine

    // How the user guide is opened: true when a program took it. Tests
    // install their own; null restores the desktop's default application.
    using HelpLauncher = bool (*)(const wxString& path);
    static void setHelpLauncher(HelpLauncher launcher);

    // The rack makes the header with itself as parent and no module.
    chainHeaderPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);
    ~chainHeaderPanel() override;

    int getButtonFlags() override { return 0; }
    wxString getBackgroundName() override { return "chainHeader_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    bool OnCreateEmptyPanel() override;
    void OnReflectPresetOnGUI() override;

    // Refills both drop-downs from the bank manager's cache and selects the
    // engine's current bank and program. Any thread.
    void refreshPresetList();
    // The stream's load in percent as the read-out shows it; a negative or
    // non-finite value means no stream runs. Any thread.
    void showCpuLoad(float percent);
    // What the read-out says for a load.
    static wxString cpuLoadText(float percent);

    // One tick of the meter timer: the meters read the engine's levels, the
    // limiter's controls follow its switch, the normalize buttons count down.
    void meterTick();

    // Handlers, public so that tests can drive them as the toolkit would.
    void OnTimer(wxTimerEvent&) { meterTick(); }
    void OnInputLevel(wxScrollEvent& event);
    void OnOutputLevel(wxScrollEvent& event);
    void OnNormalizeInput(wxCommandEvent& event);
    void OnNormalizeOutput(wxCommandEvent& event);
    void OnSaveProgram(wxCommandEvent& event);
    void OnNewProgram(wxCommandEvent& event);
    void OnExportProgram(wxCommandEvent& event);
    void OnImportProgram(wxCommandEvent& event);
    void OnDeleteProgram(wxCommandEvent& event);
    void OnHelpFile(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnButtonOptions(wxCommandEvent& event);
    void OnSaveBank(wxCommandEvent& event);
    void OnDeleteBank(wxCommandEvent& event);
    void OnNewBank(wxCommandEvent& event);
    void OnExportBank(wxCommandEvent& event);
    void OnImportBank(wxCommandEvent& event);
    void OnDropDownPrograms(wxCommandEvent& event);
    void OnDropDownBanks(wxCommandEvent& event);
    void OnClearPreset(wxCommandEvent& event);
    void OnProgramNameEdited(wxCommandEvent& event);
    void OnBankNameEdited(wxCommandEvent& event);

    // The user guide to open for a language's canonical name ("fr_FR"):
    // the localised variant in the data folder when it exists, else the
    // plain one.
    static wxString helpFilePath(const wxString& folder, const wxString& guide, const wxString& language);

    qvxControl* m_pInputLevel = nullptr;          // "IDS_INPUT_LEVEL": parameter 202
    qvxControl* m_pOutputLevel = nullptr;         // "IDS_OUTPUT_LEVEL": parameter 28
    qvxPushButton* m_pNormalizeInput = nullptr;   // input auto-level on while pressed
    qvxPushButton* m_pNormalizeOutput = nullptr;  // output auto-level on while pressed
    qvxDropDown* m_pProgramList = nullptr;        // programs of the current bank; data = program id
    qvxDropDown* m_pBankList = nullptr;           // banks; data = bank id
    qvxControl* m_pInputMeter = nullptr;          // input after the input gain, dB
    qvxControl* m_pOutputMeter = nullptr;         // output, dB
    qvxControl* m_pLimitLamp = nullptr;           // limit indicator 0..1; shown while the limiter is on
    qvxControl* m_pDacMeter = nullptr;            // input as it arrives, dB; shown while the limiter is on
    std::unique_ptr<wxTimer> m_pMeterTimer;       // id 101, every 100 ms; null until the controls exist
    int32_t m_iNormalizeInputCountdown = -1;      // ticks left before the input button pops up; -1 idle
    int32_t m_iNormalizeOutputCountdown = -1;     // the same for the output button
    int32_t m_clearedProgram = -1;                // the program chosen when CLR emptied the rack; -1 none
    qvxStaticText* m_pCpuLoad = nullptr;          // "IDS_CPU_LOAD": the stream's load
    bool m_limiterShown = true;                   // lamp and converter meter are shown

private:
    // A level knob's value as the engine gets it: mirrored for a reversed
    // control, a whole number within the range in integer mode.
    static float knobValue(const qvxControl& control);
    void levelChanged(qvxControl* control, int32_t parameter, qvxPushButton* normalize, bool output);
    void normalizeChanged(qvxPushButton* button, int32_t& countdown, bool output);
    void countDown(qvxPushButton* button, int32_t& countdown);
    // Shows the lamp and the converter meter exactly while the limiter is on.
    void followLimiter();
    // Bank and program of the drop-downs' selections (empty and 0 without one).
    wxString bankText() const;
    int32_t bankId() const;
    wxString programText() const;
    int32_t programId() const;
    bool programSelected() const;
    // A question with Yes and No; true only for Yes.
    bool confirm(const char* question, bool noHasFocus = false);
    // Whether the bank chosen is a factory bank, which refuses every change.
    bool currentBankIsFactory() const;
    // False when the player keeps a selected program rather than store the
    // empty rack (after CLR) under it; true when there is nothing to ask.
    bool mayReplaceWithEmptyRack();

    wxDECLARE_EVENT_TABLE();
};
