#include "CorvaneTrionGui/panels/effects/fx_01_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

namespace {

// A band's controls and parameter ids, in the order the reflect walks them.
struct BandIds {
    int32_t freq, db, q, type, enable, order;
};
constexpr BandIds kBands[3] = {{11, 12, 13, 14, 61, 73}, {15, 16, 17, 18, 62, 74}, {64, 65, 66, 67, 63, 75}};

}  // namespace

wxBEGIN_EVENT_TABLE(fx_01_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_FREQ"), fx_01_gui::OnKnobEq1Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_DB"), fx_01_gui::OnKnobEq1Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_Q"), fx_01_gui::OnKnobEq1Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_TYPE"), fx_01_gui::OnKnobEq1Type)
    EVT_BUTTON(XRCID("IDS_EQ1_ENABLE"), fx_01_gui::OnButtonEq1Enable)
    EVT_BUTTON(XRCID("IDS_EQ1_ORDER"), fx_01_gui::OnButtonEq1Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_FREQ"), fx_01_gui::OnKnobEq2Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_DB"), fx_01_gui::OnKnobEq2Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_Q"), fx_01_gui::OnKnobEq2Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_TYPE"), fx_01_gui::OnKnobEq2Type)
    EVT_BUTTON(XRCID("IDS_EQ2_ENABLE"), fx_01_gui::OnButtonEq2Enable)
    EVT_BUTTON(XRCID("IDS_EQ2_ORDER"), fx_01_gui::OnButtonEq2Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_FREQ"), fx_01_gui::OnKnobEq3Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_DB"), fx_01_gui::OnKnobEq3Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_Q"), fx_01_gui::OnKnobEq3Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_TYPE"), fx_01_gui::OnKnobEq3Type)
    EVT_BUTTON(XRCID("IDS_EQ3_ENABLE"), fx_01_gui::OnButtonEq3Enable)
    EVT_BUTTON(XRCID("IDS_EQ3_ORDER"), fx_01_gui::OnButtonEq3Order)
wxEND_EVENT_TABLE()

const char* fx_01_gui::typeName(int32_t code)
{
    static const char* const names[] = {"Equalizer", "Low shelf", "High shelf", "Low pass", "High pass", "Notch",
                                        "Band pass"};
    return code >= 1 && code <= 7 ? names[code - 1] : "Error";
}

const char* fx_01_gui::storedTypeName(int32_t code)
{
    if (code == 8 || code == 10)
        return "Low shelf";
    if (code == 9 || code == 11)
        return "High shelf";
    return typeName(code);
}

bool fx_01_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FX_01_GUI");
    m_pEq1Freq = lookUp<qvxControl>("IDS_EQ1_FREQ");
    m_pEq1Db = lookUp<qvxControl>("IDS_EQ1_DB");
    m_pEq1Q = lookUp<qvxControl>("IDS_EQ1_Q");
    m_pEq1Type = lookUp<qvxControl>("IDS_EQ1_TYPE");
    m_pEq1Enable = lookUp<qvxPushButton>("IDS_EQ1_ENABLE");
    m_pEq1Order = lookUp<qvxPushButton>("IDS_EQ1_ORDER");
    m_pEq2Freq = lookUp<qvxControl>("IDS_EQ2_FREQ");
    m_pEq2Db = lookUp<qvxControl>("IDS_EQ2_DB");
    m_pEq2Q = lookUp<qvxControl>("IDS_EQ2_Q");
    m_pEq2Type = lookUp<qvxControl>("IDS_EQ2_TYPE");
    m_pEq2Enable = lookUp<qvxPushButton>("IDS_EQ2_ENABLE");
    m_pEq2Order = lookUp<qvxPushButton>("IDS_EQ2_ORDER");
    m_pEq3Freq = lookUp<qvxControl>("IDS_EQ3_FREQ");
    m_pEq3Db = lookUp<qvxControl>("IDS_EQ3_DB");
    m_pEq3Q = lookUp<qvxControl>("IDS_EQ3_Q");
    m_pEq3Type = lookUp<qvxControl>("IDS_EQ3_TYPE");
    m_pEq3Enable = lookUp<qvxPushButton>("IDS_EQ3_ENABLE");
    m_pEq3Order = lookUp<qvxPushButton>("IDS_EQ3_ORDER");
    return loaded;
}

void fx_01_gui::OnEnableDisable()
{
    // Not the base's walk over every child: the header buttons stay usable
    // while the module is bypassed.
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnReflectPresetOnGUI()
{
    const Band bands[3] = {{m_pEq1Freq, m_pEq1Db, m_pEq1Q, m_pEq1Type, m_pEq1Enable, m_pEq1Order},
                           {m_pEq2Freq, m_pEq2Db, m_pEq2Q, m_pEq2Type, m_pEq2Enable, m_pEq2Order},
                           {m_pEq3Freq, m_pEq3Db, m_pEq3Q, m_pEq3Type, m_pEq3Enable, m_pEq3Order}};
    const bool active = moduleIsActive();
    bool on[3] = {false, false, false};
    for (int k = 0; k < 3; ++k)
        getParameterBool(kBands[k].enable, on[k]);
    for (int k = 0; k < 3; ++k)
        for (qvxControl* c : {bands[k].freq, bands[k].db, bands[k].q, bands[k].type,
                              static_cast<qvxControl*>(bands[k].order)})
            enableIf(c, on[k] && active);

    float value = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const Band& b = bands[k];
        if (b.enable) {
            b.enable->setPressed(on[k], false);
            b.enable->Enable(active);
        }
        showFloat(b.freq, kBands[k].freq, value);
        showFloat(b.db, kBands[k].db, value);
        showFloat(b.q, kBands[k].q, value);
        int32_t type = 0;
        getParameterInt(kBands[k].type, type);
        if (b.type) {
            b.type->setValue(float(type));
            b.type->setToolTip(storedTypeName(type), false);
        }
        bool second = false;
        showPressed(b.order, kBands[k].order, second);
    }
}

void fx_01_gui::sendType(qvxControl* c, int32_t id)
{
    if (!c)
        return;
    const int32_t code = int32_t(wholeReading(*c));
    setParameterInt(id, code, true);
    c->setToolTip(typeName(code), true);
}

void fx_01_gui::OnKnobEq1Freq(wxScrollEvent&)
{
    sendKnob(m_pEq1Freq, 11);
}

void fx_01_gui::OnKnobEq1Db(wxScrollEvent&)
{
    sendKnob(m_pEq1Db, 12);
}

void fx_01_gui::OnKnobEq1Q(wxScrollEvent&)
{
    sendKnob(m_pEq1Q, 13);
}

void fx_01_gui::OnKnobEq1Type(wxScrollEvent&)
{
    sendType(m_pEq1Type, 14);
}

void fx_01_gui::OnButtonEq1Enable(wxCommandEvent&)
{
    sendToggle(m_pEq1Enable, 61, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq1Order(wxCommandEvent&)
{
    sendToggle(m_pEq1Order, 73, false, true);
}

void fx_01_gui::OnKnobEq2Freq(wxScrollEvent&)
{
    sendKnob(m_pEq2Freq, 15);
}

void fx_01_gui::OnKnobEq2Db(wxScrollEvent&)
{
    sendKnob(m_pEq2Db, 16);
}

void fx_01_gui::OnKnobEq2Q(wxScrollEvent&)
{
    sendKnob(m_pEq2Q, 17);
}

void fx_01_gui::OnKnobEq2Type(wxScrollEvent&)
{
    sendType(m_pEq2Type, 18);
}

void fx_01_gui::OnButtonEq2Enable(wxCommandEvent&)
{
    sendToggle(m_pEq2Enable, 62, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq2Order(wxCommandEvent&)
{
    sendToggle(m_pEq2Order, 74, false, true);
}

void fx_01_gui::OnKnobEq3Freq(wxScrollEvent&)
{
    sendKnob(m_pEq3Freq, 64);
}

void fx_01_gui::OnKnobEq3Db(wxScrollEvent&)
{
    sendKnob(m_pEq3Db, 65);
}

void fx_01_gui::OnKnobEq3Q(wxScrollEvent&)
{
    sendKnob(m_pEq3Q, 66);
}

void fx_01_gui::OnKnobEq3Type(wxScrollEvent&)
{
    sendType(m_pEq3Type, 67);
}

void fx_01_gui::OnButtonEq3Enable(wxCommandEvent&)
{
    sendToggle(m_pEq3Enable, 63, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq3Order(wxCommandEvent&)
{
    sendToggle(m_pEq3Order, 75, false, true);
}
