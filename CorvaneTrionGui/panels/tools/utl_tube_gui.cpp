#include "CorvaneTrionGui/panels/tools/utl_tube_gui.h"

#include "CorvaneTrion/params/ids/utl_tubeIds.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

#include <cstdlib>

wxBEGIN_EVENT_TABLE(utl_tube_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_INPUT_ADJUST"), utl_tube_gui::OnKnobInputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), utl_tube_gui::OnKnobOutputAdjust)
    EVT_BUTTON(XRCID("IDS_TUBE"), utl_tube_gui::OnButtonTube)
wxEND_EVENT_TABLE()

bool utl_tube_gui::OnCreatePanelAndControls()
{
    // The frame loaded this panel's own copy of the face: the tint stays here.
    if (m_pBackground) {
        const uintptr_t n = reinterpret_cast<uintptr_t>(this) % 128;
        const int m = std::rand() % 100;
        m_pBackground->modifyHSL(tintHue(n), 0.0f, 0.0f, tintGain(m));
    }
    const bool loaded = loadFace("IDS_UTL_TUBE_GUI");
    m_pInputAdjust = lookUp<qvxControl>("IDS_INPUT_ADJUST");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void utl_tube_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pOutputAdjust, utl_tubeIds::kOutputLevel, value);
    showFloat(m_pInputAdjust, utl_tubeIds::kInputLevel, value);
}

void utl_tube_gui::OnKnobInputAdjust(wxScrollEvent&)
{
    sendKnob(m_pInputAdjust, utl_tubeIds::kInputLevel);
}

void utl_tube_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, utl_tubeIds::kOutputLevel);
}

void utl_tube_gui::OnButtonTube(wxCommandEvent&)
{
    // The page's opener prepares the module again however the page closes,
    // inside one skip of the engine, so the edited stage is built in.
    if (m_pModuleCore && !isModuleGone())
        qvxOpenTweakPage(m_pModuleCore, QVX_PAGE_TUBE_STAGE);
}
