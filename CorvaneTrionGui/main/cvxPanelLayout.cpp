#include "CorvaneTrionGui/main/cvxPanelLayout.h"

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

namespace {

bool heldByThePlayer(qvxControl* control)
{
    if (auto* button = dynamic_cast<qvxPushButton*>(control))
        return button->m_sticky;
    return dynamic_cast<qvxStaticText*>(control) == nullptr;
}

// The value readouts the panels write at run time ("IDS_SAY_...") are no
// captions; every other text the skin places is one.
bool isCaption(qvxStaticText* text)
{
    return !wxXmlResource::FindXRCIDById(text->GetId()).StartsWith("IDS_SAY") && !text->m_text.empty();
}

void readChildren(qvxModulePanel& panel, CvxPanelLayout& layout)
{
    for (wxWindow* child : panel.GetChildren()) {
        auto* control = dynamic_cast<qvxControl*>(child);
        if (!control)
            continue;
        if (auto* text = dynamic_cast<qvxStaticText*>(control)) {
            if (isCaption(text))
                layout.texts.push_back({text->m_text, text->GetRect()});
            continue;
        }
        if (!heldByThePlayer(control))
            continue;
        // As MIDI learn asks a control for its parameter: the panel records
        // the id of the value the control sends.
        panel.m_lastParameter = -1;
        control->sendValueEvent();
        const int buttonType = dynamic_cast<qvxPushButton*>(control) ? control->Type : -1;
        auto* strip = dynamic_cast<qvxFilmStripControl*>(control);
        const wxString label = strip ? strip->m_labelText : wxString();
        if (panel.m_lastParameter != -1)
            layout.controls.push_back({wxXmlResource::FindXRCIDById(child->GetId()), panel.m_lastParameter,
                                       child->GetRect(), buttonType, label});
    }
}

}  // namespace

CvxPanelLayout cvxReadPanelLayout(const std::string& kind)
{
    CvxPanelLayout layout;
    // The toolkit's debug lines about a window never shown are no news here.
    wxLogNull quiet;
    // The skin's controls are read by our handlers, as the rack reads them.
    ZtmGUI::registerXmlHandlers();
    // A parent of its own that never shows: the panel is read and goes.
    // With no module and no engine the controls' values reach neither, and
    // the slot makes no header buttons.
    auto* parent = new wxFrame(nullptr, wxID_ANY, wxString());
    qvxModulePanel* panel = CvxMakeKindPanel(kind, parent, wxPoint(0, 0));
    if (panel && panel->setUpPanel()) {
        layout.built = true;
        layout.face = panel->getBackgroundName();
        layout.face.EndsWith("_background.jpg", &layout.face);
        readChildren(*panel, layout);
    }
    // Deleted now, not at idle time: the panel's timers must not tick for it.
    delete parent;
    return layout;
}
