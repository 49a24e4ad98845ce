// The panel of the convolution reverb reverb_3: the wet mix, the list of the
// impulse files under the installation folder's reverbs (each kept with its
// path relative to that folder) and a Load button that takes a file from
// anywhere with a file dialog. The module holds the impulse as a pair, sent
// flag first: 118 says whether 116, the name, is relative to the reverbs
// folder; setting 116 loads the impulse at once with the flag it holds then.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

class qvxControl;
class qvxDropDown;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class reverb_3_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "reverb_3_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnButtonLoad(wxCommandEvent& event);
    void OnDropDownFiles(wxCommandEvent& event);
    void OnKnobWetMix(wxScrollEvent& event);

    struct ImpulseItem {
        wxString shown;     // " | " between folders, ".ewav" cut
        wxString relative;  // the path under the folder, as sent
    };
    // The impulse files under folder: every ".ewav" file, then every ".wav"
    // file (extensions in any case), each group sorted by path. Linked
    // folders are not entered, so a link back up cannot loop.
    static std::vector<ImpulseItem> listImpulses(const wxString& folder);
    // The Load button's tip for the data folder.
    static wxString loadTip(const wxString& dataFolder);
    // The longest name, in UTF-8 bytes, the module's name field holds.
    static constexpr size_t kMaxNameBytes = 255;
    // The folder the next Load opens in; shared by every reverb_3 panel of
    // the program, empty until the first Load.
    static wxString loadFolder;

private:
    void fillImpulseList(const wxString& folder);

    qvxPushButton* m_pLoad = nullptr;
    qvxDropDown* m_pDropdownFiles = nullptr;
    qvxControl* m_pWetMix = nullptr;

    wxDECLARE_EVENT_TABLE();
};
