// One slot of the rack and the base of every module panel, of the chain
// header, of the splitter panels and of the rack's empty units. A slot loads
// its face from the skin once, carries the header buttons of its module,
// forwards every control's parameter change to its module (or, without a
// module, to the engine) and shows the module's state again on request from
// any thread. Window work is GUI-thread only; reflectPresetOnGUI(false) is
// the one entry for other threads and only posts.
//
// Dragging a slot by either end strip moves its module up or down the chain
// or, dropped sideways out of the rack, deletes it; a right click opens the
// module's context menu. Edits that would delete the asking slot are posted
// to the rack, which carries them out once the slot's handler has returned.
#pragma once

#include <wx/panel.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/qvxOffLockCall.h"

class qvxBitmap;
class qvxDragOverlay;
class qvxRackAccess;
class wxDropTarget;
class wxMenu;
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
    // The drag handles: x below the first or from the second on.
    static constexpr int kHandleLeft = 32;
    static constexpr int kHandleRight = 719;
    // A drop this far beside the slot deletes its module.
    static constexpr int kDeleteDistance = 10;

    qvxModulePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);
    ~qvxModulePanel() override;

    virtual void OnEnableDisable();
    virtual int getButtonFlags() { return 0x3f; }
    virtual wxString getBackgroundName() { return wxString(); }
    virtual bool OnCreatePanelAndControls() { return false; }
    virtual bool OnCreateEmptyPanel();
    // A module's slot whose skin image did not load: a plain plate with the
    // kind's display name and the header buttons, so the player still sees
    // which module it is and can switch, move or remove it. Its controls
    // are left out: they are drawn on the image that failed.
    void createNamePlate();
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
    // The snapshot command's documentation of the module under category,
    // beside the installation folder ("docs/skins", "docs/registerfiles");
    // nothing without a set-up panel or a "docs/skins" folder. GUI thread.
    void writeDocumentation(int32_t category);
    void doEnableDisableAllControls();
    // Files dropped on a slot go to the rack's drop target.
    wxDropTarget* GetDropTarget() const override;

    // Calls call(module) the way the host's setters reach a module: off the
    // engine lock (the module takes it for its short swap), the module kept
    // meanwhile; not at all for a slot without module or once the module has
    // left the chain. For setters and the module's own locked getters.
    template <typename F>
    bool callModule(F&& call)
    {
        return qvxCallModuleOffLock(m_pXiPlugin, m_pModuleCore, m_moduleGone, call);
    }
    // Calls call(module) under the engine lock, for what is short and has
    // nothing to derive (a plain field read or written, a move in the
    // chain); not at all when callModule would not. Answers whether it was
    // called.
    template <typename F>
    bool callModuleLocked(F&& call)
    {
        bool called = false;
        callModule([this, &call, &called](Xi_miscCoreAccess* module) {
            qvxEngineLock lock(m_pXiPlugin);
            if (m_moduleGone.load())
                return;
            call(module);
            called = true;
        });
        return called;
    }
    // The rack tells the slot that its module has left the chain (engine
    // lock held, any thread); the slot reaches it no more and is destroyed.
    void moduleGone() { m_moduleGone.store(true); }
    bool isModuleGone() const { return m_moduleGone.load(); }
    // The module is held and prepared and enabled.
    bool moduleIsActive();

    // Dragging and the context menu.
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnReplaceModule(wxCommandEvent& event);
    void OnInsertModuleBefore(wxCommandEvent& event);
    void OnInsertModuleAfter(wxCommandEvent& event);
    void OnInsertModuleLast(wxCommandEvent& event);
    void OnDeleteModule(wxCommandEvent& event);
    void OnDeleteAllModules(wxCommandEvent& event);
    // Runs the module chooser; the chosen kind, or -1.
    int chooseModule(bool forReplace);
    // The skin's context menu with its items checked and enabled for this
    // module; null when the skin has none. The caller owns it.
    wxMenu* buildContextMenu();
    // Whether x lies on a drag handle of a slot that may be dragged.
    bool onDragHandle(int x);
    bool isDragging() const { return m_dragging; }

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
    // The kind whose face this is, where the panel registry made it; a
    // panel made for a kind alone, to be read, has no module beside it.
    std::string m_kind;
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

    // Drag state: exists only between the press on a handle and the release.
    qvxBitmap* m_pMoveHereImage = nullptr;     // owned; drawn over a move target
    qvxBitmap* m_deleteImage = nullptr;        // shared; drawn over a slot dragged out for deletion
    bool m_dropDeletes = false;                // the last frame drawn was a delete frame
    bool m_dragging = false;
    int32_t m_dragStartY = 0;                  // pointer y in slot coordinates at the press
    int32_t m_dragDrawnTop = 0;                // band drawn by the previous frame, rack coordinates
    int32_t m_dragDrawnBottom = 0;
    wxWindow* m_pDragTarget = nullptr;         // the slot under the pointer; not owned
    qvxBitmap* m_pDragSnapshot = nullptr;      // owned; the rack's face at the press, from the slots' pictures
    qvxBitmap* m_pDragComposite = nullptr;     // owned; the frame shown by the overlay
    qvxDragOverlay* m_pDragOverlay = nullptr;  // child of the rack above the slots while dragging

    // Points every control at this slot's background and the engine's
    // callback, once the controls are made.
    void bindChildControls();

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnAsyncReflectGUI(wxCommandEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnDebugToggle(wxCommandEvent& event) { setInitialParameters(event); }
    // Engine skip and resume around a change the audio thread must not see
    // half done.
    void restartEngineRamps();
    qvxRackAccess* rack() const;
    // Posts a chain edit on this slot's module to the rack.
    void postChainEdit(const char* name, int kind);
    void endDrag();
    void composeSnapshot();
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::atomic<bool> m_moduleGone{false};     // the module left the chain; never reached again

    wxDECLARE_EVENT_TABLE();
};
