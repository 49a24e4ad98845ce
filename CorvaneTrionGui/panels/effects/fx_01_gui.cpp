/*
 * Links the controls of three equaliser bands to the module's parameters in both directions. A
 * control event goes through the event table to a handler, which sends that one control's value
 * under its band's parameter id. OnReflectPresetOnGUI goes the other way: it reads the parameters
 * of all three bands and sets readings, tips, pressed states and greying from them.
 * OnCreatePanelAndControls has to run first, as it fills the control pointers both directions
 * share. A band switch uses both paths, since its new state also decides whether the rest of its
 * band is usable.
 */
#include "CorvaneTrionGui/panels/effects/fx_01_gui.h"

#include "CorvaneTrion/params/ids/fx_01Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// XRCID turns a resource name into a window id at run time. A misspelt name still compiles and
// simply gets an id of its own, so its handler would never run; the names here must match those
// looked up in OnCreatePanelAndControls.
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
    static const char* const names[] = {"Equalizer", "Low shelf", "High shelf", "Low pass",
                                        "High pass", "Notch",     "Band pass"};
    // Codes start at 1 and the array at 0, so code 2 reads names[1], "Low shelf". The range test
    // guards the index: 0, negative codes and 8 or more give "Error".
    return code >= 1 && code <= 7 ? names[code - 1] : "Error";
}

const char* fx_01_gui::storedTypeName(int32_t code)
{
    // Codes 8 and 10 take the name of code 2, and 9 and 11 that of code 3. Any other code goes on
    // to typeName, so 12 still reads "Error".
    if (code == 8 || code == 10)
        return "Low shelf";
    if (code == 9 || code == 11)
        return "High shelf";
    return typeName(code);
}

bool fx_01_gui::OnCreatePanelAndControls()
{
    // The result is held until the lookups are done, so the pointers are assigned even when
    // loading reports failure.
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
    // The order inside each row must follow the fields of Band: frequency, gain, Q, type. These
    // four share one pointer type, so a swapped pair would compile and show one parameter on
    // another's control.
    const Band bands[3] = {{m_pEq1Freq, m_pEq1Db, m_pEq1Q, m_pEq1Type, m_pEq1Enable, m_pEq1Order},
                           {m_pEq2Freq, m_pEq2Db, m_pEq2Q, m_pEq2Type, m_pEq2Enable, m_pEq2Order},
                           {m_pEq3Freq, m_pEq3Db, m_pEq3Q, m_pEq3Type, m_pEq3Enable, m_pEq3Order}};
    const bool active = moduleIsActive();
    bool on[3] = {false, false, false};
    for (int k = 0; k < 3; ++k)
        getParameterBool(fx_01Ids::kBands[k].enable, on[k]);
    // A band's controls need both its own switch and an active module: with on[1] true and the
    // module bypassed, band 2 is greyed. The cast gives the braced list a single element type,
    // which the loop needs.
    for (int k = 0; k < 3; ++k)
        for (qvxControl* c :
             {bands[k].freq, bands[k].db, bands[k].q, bands[k].type, static_cast<qvxControl*>(bands[k].order)})
            enableIf(c, on[k] && active);

    float value = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const Band& b = bands[k];
        if (b.enable) {
            b.enable->setPressed(on[k], false);
            // The switch depends on the module alone; tied to on[k], a band once switched off
            // could not be switched on again from here.
            b.enable->Enable(active);
        }
        showFloat(b.freq, fx_01Ids::kBands[k].freq, value);
        showFloat(b.db, fx_01Ids::kBands[k].db, value);
        showFloat(b.q, fx_01Ids::kBands[k].q, value);
        // Declared inside the loop, so each band starts from 0, which would be named "Error", and
        // not from the code of the band before.
        int32_t type = 0;
        getParameterInt(fx_01Ids::kBands[k].type, type);
        if (b.type) {
            b.type->setValue(float(type));
            b.type->setToolTip(storedTypeName(type), false);
        }
        bool second = false;
        showPressed(b.order, fx_01Ids::kBands[k].order, second);
    }
}

void fx_01_gui::sendType(qvxControl* c, int32_t id)
{
    if (!c)
        return;
    // The code is taken once and used for both the parameter and the tip, so the two agree: a
    // reading of 2 sends 2 and shows "Low shelf".
    const int32_t code = int32_t(wholeReading(*c));
    setParameterInt(id, code, true);
    c->setToolTip(typeName(code), true);
}

void fx_01_gui::OnKnobEq1Freq(wxScrollEvent&)
{
    sendKnob(m_pEq1Freq, fx_01Ids::kBand1.freq);
}

void fx_01_gui::OnKnobEq1Db(wxScrollEvent&)
{
    sendKnob(m_pEq1Db, fx_01Ids::kBand1.db);
}

void fx_01_gui::OnKnobEq1Q(wxScrollEvent&)
{
    sendKnob(m_pEq1Q, fx_01Ids::kBand1.q);
}

void fx_01_gui::OnKnobEq1Type(wxScrollEvent&)
{
    sendType(m_pEq1Type, fx_01Ids::kBand1.type);
}

void fx_01_gui::OnButtonEq1Enable(wxCommandEvent&)
{
    // The new state has to be sent before the reflect, which reads it back from the module to grey
    // or free the band's other five controls.
    sendToggle(m_pEq1Enable, fx_01Ids::kBand1.enable, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq1Order(wxCommandEvent&)
{
    // No reflect follows, because no other control's state depends on this switch.
    sendToggle(m_pEq1Order, fx_01Ids::kBand1.order, false, true);
}

void fx_01_gui::OnKnobEq2Freq(wxScrollEvent&)
{
    sendKnob(m_pEq2Freq, fx_01Ids::kBand2.freq);
}

void fx_01_gui::OnKnobEq2Db(wxScrollEvent&)
{
    sendKnob(m_pEq2Db, fx_01Ids::kBand2.db);
}

void fx_01_gui::OnKnobEq2Q(wxScrollEvent&)
{
    sendKnob(m_pEq2Q, fx_01Ids::kBand2.q);
}

void fx_01_gui::OnKnobEq2Type(wxScrollEvent&)
{
    sendType(m_pEq2Type, fx_01Ids::kBand2.type);
}

void fx_01_gui::OnButtonEq2Enable(wxCommandEvent&)
{
    sendToggle(m_pEq2Enable, fx_01Ids::kBand2.enable, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq2Order(wxCommandEvent&)
{
    sendToggle(m_pEq2Order, fx_01Ids::kBand2.order, false, true);
}

void fx_01_gui::OnKnobEq3Freq(wxScrollEvent&)
{
    // The handlers use kBand1 to kBand3 where the reflect indexes kBands[0] to kBands[2]; both
    // must lead to the same ids, or a value sent here would not return to this knob.
    sendKnob(m_pEq3Freq, fx_01Ids::kBand3.freq);
}

void fx_01_gui::OnKnobEq3Db(wxScrollEvent&)
{
    sendKnob(m_pEq3Db, fx_01Ids::kBand3.db);
}

void fx_01_gui::OnKnobEq3Q(wxScrollEvent&)
{
    sendKnob(m_pEq3Q, fx_01Ids::kBand3.q);
}

void fx_01_gui::OnKnobEq3Type(wxScrollEvent&)
{
    sendType(m_pEq3Type, fx_01Ids::kBand3.type);
}

void fx_01_gui::OnButtonEq3Enable(wxCommandEvent&)
{
    sendToggle(m_pEq3Enable, fx_01Ids::kBand3.enable, false, true);
    OnReflectPresetOnGUI();
}

void fx_01_gui::OnButtonEq3Order(wxCommandEvent&)
{
    sendToggle(m_pEq3Order, fx_01Ids::kBand3.order, false, true);
}
