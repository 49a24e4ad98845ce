// The panel of the impulse-response cabinet convolver: the impulse file,
// picked from the files found under the data folder's impulses (the list
// keeps each file's path relative to that folder) or loaded from anywhere
// with a file dialog (the full path is sent); half-rate and high-resolution
// switches; bass and treble; the two stress amounts of the speaker stage,
// after whose every move the engine fades the rack in again, since the module
// rebuilds its distortion tables.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class qvxControl;
class qvxDropDown;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class convolver_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "convolver_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnButtonLoad(wxCommandEvent& event);
    void OnButtonForceDownsampling(wxCommandEvent& event);
    void OnButtonHires(wxCommandEvent& event);
    void OnDropDownFiles(wxCommandEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobTypeA(wxScrollEvent& event);
    void OnKnobTypeB(wxScrollEvent& event);

    struct ImpulseItem {
        wxString shown;     // " | " between folders, ".ewav" cut
        wxString relative;  // the path under the folder, as sent
    };
    // The impulse files under folder: every ".ewav" file, then every ".wav"
    // file (extensions in any case), each walk taking a folder's sub-folders
    // before its own files.
    static std::vector<ImpulseItem> listImpulses(const wxString& folder);
    // The Load button's tip for the data folder.
    static wxString loadTip(const wxString& dataFolder);
    // The longest path the module's name field holds.
    static constexpr size_t kMaxPathLength = 255;
    // The folder the next Load opens in; shared by every convolver panel of
    // the program, empty until the first Load.
    static wxString lastImpulseFolder;

private:
    void fillImpulseList(wxString folder);
    // The module rebuilds its speaker stage: the rack fades in again.
    void restartFade();

    qvxPushButton* m_pForceDownsampling = nullptr;
    qvxPushButton* m_pHires = nullptr;
    qvxPushButton* m_pLoad = nullptr;
    qvxDropDown* m_pDropdownFiles = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pTypeA = nullptr;
    qvxControl* m_pTypeB = nullptr;

    wxDECLARE_EVENT_TABLE();
};
