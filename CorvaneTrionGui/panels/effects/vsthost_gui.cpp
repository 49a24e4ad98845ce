/*
 * Shows and steers a hosted plug-in purely through the module's parameters. A reflect rebuilds the
 * whole view: the editor button, the name, the program list and both levels. The handlers send
 * single parameters, and the load handler reflects again afterwards, since the plug-in itself may
 * be a different one by then.
 */
#include "CorvaneTrionGui/panels/effects/vsthost_gui.h"

#include "CorvaneTrion/params/ids/vsthostIds.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(vsthost_gui, qvxModulePanel)
    EVT_BUTTON(XRCID("IDS_OPEN_GUI"), vsthost_gui::OnButtonGUI)
    EVT_BUTTON(XRCID("IDS_LOAD"), vsthost_gui::OnButtonLoad)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_PRESETS"), vsthost_gui::OnDropdownPresets)
    EVT_COMMAND_SCROLL(XRCID("IDS_INPUT"), vsthost_gui::OnKnobInput)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT"), vsthost_gui::OnKnobOutput)
wxEND_EVENT_TABLE()

bool vsthost_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_VSTHOST_GUI");
    m_pButtonGUI = lookUp<qvxPushButton>("IDS_OPEN_GUI");
    m_pTextProductName = lookUp<qvxStaticText>("IDS_PRODUCTNAME");
    m_pDropdownPresets = lookUp<qvxDropDown>("IDS_DROPDOWN_PRESETS");
    m_pKnobInput = lookUp<qvxControl>("IDS_INPUT");
    m_pKnobOutput = lookUp<qvxControl>("IDS_OUTPUT");
    return loaded;
}

void vsthost_gui::OnReflectPresetOnGUI()
{
    bool loaded = false;
    getParameterBool(vsthostIds::kLoaded, loaded);
    // A plug-in that is loaded in a switched-off module still leaves the button disabled; both
    // conditions must hold.
    enableIf(m_pButtonGUI, loaded && moduleIsActive());

    std::string name;
    getParameterData(vsthostIds::kName, name);
    // A stored plug-in whose library is missing keeps its name in the slot.
    wxString label = wxString::FromUTF8(name);
    // The empty name is tested first, so a slot without a plug-in gets the default title and never
    // the missing mark. A stored name with loaded false gets the suffix.
    if (name.empty())
        label = "Corvane VST host";
    else if (!loaded)
        label += " - missing";
    if (m_pTextProductName) {
        m_pTextProductName->setLabel(label);
        m_pTextProductName->refresh(true);
    }

    if (m_pDropdownPresets) {
        // Every reflect fills the list anew, so without this the old rows would stay and the
        // programs would appear twice.
        m_pDropdownPresets->clear();
        // As many rows as the plug-in has programs: many answer any index
        // with a name.
        int32_t count = 0;
        getParameterInt(vsthostIds::kProgramCount, count);
        // The clamp bounds whatever count the module gives: -1 lists nothing, 20 asks for up to 20
        // names, 500 stops at 128.
        for (int32_t k = 0; k < std::clamp(count, int32_t(0), kMaxPrograms); ++k) {
            // Name reading takes two steps: this sets which program is meant, then kProgramName
            // returns its name. Swapping them would shift the names against their rows.
            setParameterInt(vsthostIds::kProgramIndex, k, false);
            std::string program;
            getParameterData(vsthostIds::kProgramName, program);
            if (program.empty())
                break;
            // The row carries k as its data, which is what selectByData and OnDropdownPresets work
            // with.
            m_pDropdownPresets->addItem(wxString::FromUTF8(program), int(k), false);
        }
        // No row has -1 as its data, so an unanswered query matches none of them.
        int32_t current = -1;
        getParameterInt(vsthostIds::kCurrentProgram, current);
        m_pDropdownPresets->selectByData(current);
    }

    float value = 0.0f;
    showFloat(m_pKnobInput, vsthostIds::kInputLevel, value);
    // Back to 0, so the output knob starts from the same default as the input knob whatever the
    // first call left behind.
    value = 0.0f;
    showFloat(m_pKnobOutput, vsthostIds::kOutputLevel, value);
}

void vsthost_gui::OnButtonGUI(wxCommandEvent&)
{
    QVX_SCOPE("vsthost_gui::OnButtonGUI");
    // Each press sends the same value; the panel keeps no record of whether the editor is open.
    setParameterBool(vsthostIds::kEditor, false, false);
}

void vsthost_gui::OnButtonLoad(wxCommandEvent&)
{
    // Off the engine lock: the rack plays on while the manager is open, its
    // questions wait for the player, and a plug-in picked there joins the
    // rack between one pair of fades.
    setParameterBool(vsthostIds::kManager, true, false);
    OnReflectPresetOnGUI();
}

void vsthost_gui::OnDropdownPresets(wxCommandEvent&)
{
    // This is kProgram, which switches the plug-in's program, not kProgramIndex, which the reflect
    // uses to ask for names.
    setParameterInt(vsthostIds::kProgram, m_pDropdownPresets ? m_pDropdownPresets->getSelectionData() : 0, false);
}

void vsthost_gui::OnKnobInput(wxScrollEvent&)
{
    sendKnob(m_pKnobInput, vsthostIds::kInputLevel);
}

void vsthost_gui::OnKnobOutput(wxScrollEvent&)
{
    sendKnob(m_pKnobOutput, vsthostIds::kOutputLevel);
}
