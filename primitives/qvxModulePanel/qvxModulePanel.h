// One slot of the rack and the base of every module panel, of the chain
// header, of the splitter panels and of the rack's empty units. A slot loads
// its face from the skin once, carries the header buttons of its module,
// forwards every control's parameter change to its module (or, without a
// module, to the engine) and shows the module's state again on request from
// any thread. Window work is GUI-thread only; reflectPresetOnGUI(false) is
// the one entry for other threads and only posts.
#pragma once

#include <wx/panel.h>

#include <cstdint>

class qvxBitmap;
class qvxPushButton;
class qvxFilmStripControl;
class Xi_miscCoreAccess;
class Xi_miscNativeAccess;
class qvxGUISink;

// The header buttons a slot may show (getButtonFlags).
constexpr int32_t QVX_BUTTON_LOAD = 0x01;
constexpr int32_t QVX_BUTTON_SAVE = 0x02;
constexpr int32_t QVX_BUTTON_MONO_STEREO = 0x04;
constexpr int32_t QVX_BUTTON_TWEAK = 0x10;
constexpr int32_t QVX_BUTTON_ENABLE = 0x20;
constexpr int32_t QVX_BUTTON_NORMALIZE = 0x40;

class qvxModulePanel : public wxPanel {
public:
    static constexpr int kEmptyWidth = 750;
    static constexpr int kEmptyHeight = 64;
    // The parameter the debug toggle sets on its module or engine.
    static constexpr int32_t kDebugParameter = 260;

    qvxModulePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);
    ~qvxModulePanel() override;

    virtual void OnEnableDisable();
    virtual int getButtonFlags() { return 0x3f; }
    virtual wxString getBackgroundName() { return wxString(); }
    virtual bool OnCreatePanelAndControls() { return false; }
    virtual bool OnCreateEmptyPanel();
    virtual void setInitialParameters(wxCommandEvent& event);
    virtual void getButtonPosition(wxPoint& position) { position = wxPoint(674, 5); }
    virtual void OnReflectPresetOnGUI() {}

    bool setUpPanel();
    void moveTo(int y);
    void reflectPresetOnGUI(bool now);

    void setParameterFloat(int32_t id, float value, bool notify);
    void setParameterInt(int32_t id, int32_t value, bool notify);
    void setParameterBool(int32_t id, bool value, bool notify);
    void setParameterData(int32_t id, const std::string& text);
    bool getParameterFloat(int32_t id, float& value);
    bool getParameterInt(int32_t id, int32_t& value);
    bool getParameterBool(int32_t id, bool& value);
    bool getParameterData(int32_t id, std::string& text);

    qvxGUISink* getRackGUI();
    void doEnableDisableAllControls();

    // Header buttons and module commands.
    void createHeaderButtons(int x, int y);
    void createDebugControls();
    int32_t findControlParameter();
    // The buttons the slot shows: getButtonFlags() without tweak when the
    // engine offers no tweak dialog.
    int32_t headerButtonFlags();

    void OnEnableButton(wxCommandEvent& event);
    void OnMonoStereoButton(wxCommandEvent& event);
    void OnForceMono(wxCommandEvent& event);
    void OnForceStereo(wxCommandEvent& event);
    void OnTweakButton(wxCommandEvent& event);
    void OnTweakMenu(wxCommandEvent& event);
    void OnResetPreset(wxCommandEvent& event);
    void OnLoadPreset(wxCommandEvent& event);
    void OnSavePreset(wxCommandEvent& event);
    void OnMidiLearn(wxCommandEvent& event);
    void OnMidiClear(wxCommandEvent& event);

    wxWindow* m_pParent;
    qvxBitmap* m_pBackground = nullptr;        // owned
    qvxBitmap* m_pRackBackground = nullptr;    // the rack's, set and cleared by the rack
    Xi_miscCoreAccess* m_pModuleCore;          // null for the chain header and empty units
    Xi_miscNativeAccess* m_pXiPlugin;
    wxPoint m_position;                        // only y is used after the set-up
    qvxPushButton* m_pDebugToggle = nullptr;
    qvxFilmStripControl* m_pDebugKnob = nullptr;
    bool m_setUp = false;
    qvxPushButton* m_pLoadPresetButton = nullptr;
    qvxPushButton* m_pSavePresetButton = nullptr;
    qvxPushButton* m_pMonoStereoButton = nullptr;
    qvxPushButton* m_pNormalizeButton = nullptr;
    qvxPushButton* m_pTweakButton = nullptr;
    qvxPushButton* m_pEnableButton = nullptr;
    int32_t m_lastParameter = -1;              // the id of the latest set call; read by MIDI learn

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnAsyncReflectGUI(wxCommandEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnDebugToggle(wxCommandEvent& event) { setInitialParameters(event); }
    // Engine skip and resume around a change the audio thread must not see
    // half done.
    void restartEngineRamps();
    void bindChildControls();

    wxDECLARE_EVENT_TABLE();
};
