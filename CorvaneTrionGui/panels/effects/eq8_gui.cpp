/*
 * Shows and edits eight equalizer bands, each with four knobs and two buttons, kept as one Band of
 * control pointers that shares its index with eq8Ids::kBands. Reflect is the centre: it reads
 * every band from the module, sets the controls and decides which of them may be used. Bypassing
 * the module and switching a band both end in that one pass, so the greying rule exists only once.
 * The scroll and button handlers go the other way and send a single value, with helpers for the
 * type and the enable switch.
 */
#include "CorvaneTrionGui/panels/effects/eq8_gui.h"

#include "CorvaneTrion/params/ids/eq8Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// Every band needs its own six entries and handlers, because a handler is not told which band it
// serves; the band number is fixed in its body.
wxBEGIN_EVENT_TABLE(eq8_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_FREQ"), eq8_gui::OnKnobEq1Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_DB"), eq8_gui::OnKnobEq1Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_Q"), eq8_gui::OnKnobEq1Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ1_TYPE"), eq8_gui::OnKnobEq1Type)
    EVT_BUTTON(XRCID("IDS_EQ1_ENABLE"), eq8_gui::OnButtonEq1Enable)
    EVT_BUTTON(XRCID("IDS_EQ1_ORDER"), eq8_gui::OnButtonEq1Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_FREQ"), eq8_gui::OnKnobEq2Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_DB"), eq8_gui::OnKnobEq2Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_Q"), eq8_gui::OnKnobEq2Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ2_TYPE"), eq8_gui::OnKnobEq2Type)
    EVT_BUTTON(XRCID("IDS_EQ2_ENABLE"), eq8_gui::OnButtonEq2Enable)
    EVT_BUTTON(XRCID("IDS_EQ2_ORDER"), eq8_gui::OnButtonEq2Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_FREQ"), eq8_gui::OnKnobEq3Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_DB"), eq8_gui::OnKnobEq3Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_Q"), eq8_gui::OnKnobEq3Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ3_TYPE"), eq8_gui::OnKnobEq3Type)
    EVT_BUTTON(XRCID("IDS_EQ3_ENABLE"), eq8_gui::OnButtonEq3Enable)
    EVT_BUTTON(XRCID("IDS_EQ3_ORDER"), eq8_gui::OnButtonEq3Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ4_FREQ"), eq8_gui::OnKnobEq4Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ4_DB"), eq8_gui::OnKnobEq4Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ4_Q"), eq8_gui::OnKnobEq4Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ4_TYPE"), eq8_gui::OnKnobEq4Type)
    EVT_BUTTON(XRCID("IDS_EQ4_ENABLE"), eq8_gui::OnButtonEq4Enable)
    EVT_BUTTON(XRCID("IDS_EQ4_ORDER"), eq8_gui::OnButtonEq4Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ5_FREQ"), eq8_gui::OnKnobEq5Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ5_DB"), eq8_gui::OnKnobEq5Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ5_Q"), eq8_gui::OnKnobEq5Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ5_TYPE"), eq8_gui::OnKnobEq5Type)
    EVT_BUTTON(XRCID("IDS_EQ5_ENABLE"), eq8_gui::OnButtonEq5Enable)
    EVT_BUTTON(XRCID("IDS_EQ5_ORDER"), eq8_gui::OnButtonEq5Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ6_FREQ"), eq8_gui::OnKnobEq6Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ6_DB"), eq8_gui::OnKnobEq6Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ6_Q"), eq8_gui::OnKnobEq6Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ6_TYPE"), eq8_gui::OnKnobEq6Type)
    EVT_BUTTON(XRCID("IDS_EQ6_ENABLE"), eq8_gui::OnButtonEq6Enable)
    EVT_BUTTON(XRCID("IDS_EQ6_ORDER"), eq8_gui::OnButtonEq6Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ7_FREQ"), eq8_gui::OnKnobEq7Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ7_DB"), eq8_gui::OnKnobEq7Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ7_Q"), eq8_gui::OnKnobEq7Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ7_TYPE"), eq8_gui::OnKnobEq7Type)
    EVT_BUTTON(XRCID("IDS_EQ7_ENABLE"), eq8_gui::OnButtonEq7Enable)
    EVT_BUTTON(XRCID("IDS_EQ7_ORDER"), eq8_gui::OnButtonEq7Order)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ8_FREQ"), eq8_gui::OnKnobEq8Freq)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ8_DB"), eq8_gui::OnKnobEq8Db)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ8_Q"), eq8_gui::OnKnobEq8Q)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ8_TYPE"), eq8_gui::OnKnobEq8Type)
    EVT_BUTTON(XRCID("IDS_EQ8_ENABLE"), eq8_gui::OnButtonEq8Enable)
    EVT_BUTTON(XRCID("IDS_EQ8_ORDER"), eq8_gui::OnButtonEq8Order)
wxEND_EVENT_TABLE()

const char* eq8_gui::typeName(int32_t code)
{
    // Several codes share a name: 2, 8 and 10 all read as low shelf, and 3, 9 and 11 as high
    // shelf, so the text cannot be turned back into a code. The strings are literals and stay
    // valid for as long as the program runs.
    switch (code) {
    case 1: return "Equalizer";
    case 2:
    case 8:
    case 10: return "Low shelf";
    case 3:
    case 9:
    case 11: return "High shelf";
    case 4: return "Low pass";
    case 5: return "High pass";
    case 6: return "Notch";
    case 7: return "Band pass";
    // Also reached by 0, the value reflect starts from, if the module gives no type.
    default: return "Error";
    }
}

bool eq8_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_EQ8_GUI");
    for (int k = 0; k < 8; ++k) {
        Band& b = m_band[k];
        // Band numbers in the skin start at 1: k = 0 gives the prefix IDS_EQ1_, and with FREQ
        // added it names the control IDS_EQ1_FREQ. The lookups depend on this pattern, so a
        // renamed control in the skin leaves a null pointer here.
        const wxString band = wxString::Format("IDS_EQ%d_", k + 1);
        b.freq = lookUp<qvxControl>((band + "FREQ").c_str());
        b.db = lookUp<qvxControl>((band + "DB").c_str());
        b.q = lookUp<qvxControl>((band + "Q").c_str());
        b.type = lookUp<qvxControl>((band + "TYPE").c_str());
        b.enable = lookUp<qvxPushButton>((band + "ENABLE").c_str());
        b.order = lookUp<qvxPushButton>((band + "ORDER").c_str());
    }
    // Reports the face alone; a control that was not found does not turn this to false.
    return loaded;
}

void eq8_gui::OnEnableDisable()
{
    // Not the base's walk over every child: the band rule of the reflect
    // alone decides, and the header buttons stay usable while bypassed.
    OnReflectPresetOnGUI();
}

void eq8_gui::OnReflectPresetOnGUI()
{
    // Asked once ahead of the loop, so all eight bands are greyed by the same answer.
    const bool active = moduleIsActive();
    for (int k = 0; k < 8; ++k) {
        const Band& b = m_band[k];
        const eq8Ids::Band& id = eq8Ids::kBands[k];
        bool on = true;
        // Besides showing the button, this puts the band's state into on, which the rule below
        // needs. It therefore has to come before the band's other controls.
        showPressed(b.enable, id.enable, on);
        // Depends on the module only, not on the band: tied to on as well, the button of a
        // switched-off band would be grey and the band could not be switched on again.
        enableIf(b.enable, active);
        // Both have to hold. A band that is on in a bypassed module keeps its button pressed, yet
        // all its controls are grey; in an active module a band that is off leaves only the enable
        // button usable.
        const bool usable = on && active;
        float value = 0.0f;
        showFloat(b.freq, id.freq, value);
        enableIf(b.freq, usable);
        showFloat(b.db, id.db, value);
        enableIf(b.db, usable);
        showFloat(b.q, id.q, value);
        enableIf(b.q, usable);
        int32_t type = 0;
        getParameterInt(id.type, type);
        if (b.type) {
            // The control holds a float, and small whole codes such as these pass through it
            // exactly.
            b.type->setValue(float(type));
            b.type->Enable(usable);
            b.type->setToolTip(typeName(type), false);
        }
        bool second = true;
        showPressed(b.order, id.order, second);
        enableIf(b.order, usable);
    }
}

void eq8_gui::sendType(int n)
{
    // Bands are counted from 1 here, as in the handlers' names, so n must lie between 1 and 8; 0
    // would index before the array.
    qvxControl* c = m_band[n - 1].type;
    if (!c)
        return;
    // Whole whatever the lock and Ctrl say; the control keeps its own
    // position until the next reflect puts the code on it.
    const int32_t code = int32_t(wholeReading(*c));
    setParameterInt(eq8Ids::kBands[n - 1].type, code, true);
    // The text follows the code just sent, without asking the module again: code 4 shows "Low
    // pass" while the knob is still being turned.
    c->setToolTip(typeName(code), true);
}

void eq8_gui::sendEnable(int n)
{
    // The send has to come first, since the reflect reads the band's state back from the module
    // and would otherwise grey by the old one. That pass refreshes all eight bands, not only band
    // n.
    sendToggle(m_band[n - 1].enable, eq8Ids::kBands[n - 1].enable, false, true);
    // The band's other controls grey or come back at once.
    OnReflectPresetOnGUI();
}

// Six handlers for band 1 start here, and the same set follows for each further band. The table
// entry, the index into m_band and the index into kBands must name the same band; a slip in one of
// them still compiles but sends a knob to another band's parameter.
void eq8_gui::OnKnobEq1Freq(wxScrollEvent&)
{
    sendKnob(m_band[0].freq, eq8Ids::kBands[0].freq);
}
void eq8_gui::OnKnobEq1Db(wxScrollEvent&)
{
    sendKnob(m_band[0].db, eq8Ids::kBands[0].db);
}
void eq8_gui::OnKnobEq1Q(wxScrollEvent&)
{
    sendKnob(m_band[0].q, eq8Ids::kBands[0].q);
}
void eq8_gui::OnKnobEq1Type(wxScrollEvent&)
{
    sendType(1);
}
// Goes through sendEnable instead of a bare sendToggle, because the band's other controls have to
// grey or wake with the switch.
void eq8_gui::OnButtonEq1Enable(wxCommandEvent&)
{
    sendEnable(1);
}
// No other control depends on the order, so the toggle is sent without a reflect.
void eq8_gui::OnButtonEq1Order(wxCommandEvent&)
{
    sendToggle(m_band[0].order, eq8Ids::kBands[0].order, false, true);
}

void eq8_gui::OnKnobEq2Freq(wxScrollEvent&)
{
    sendKnob(m_band[1].freq, eq8Ids::kBands[1].freq);
}
void eq8_gui::OnKnobEq2Db(wxScrollEvent&)
{
    sendKnob(m_band[1].db, eq8Ids::kBands[1].db);
}
void eq8_gui::OnKnobEq2Q(wxScrollEvent&)
{
    sendKnob(m_band[1].q, eq8Ids::kBands[1].q);
}
// Band 2 is passed as 2, though its neighbours use index 1: sendType takes the one off itself.
void eq8_gui::OnKnobEq2Type(wxScrollEvent&)
{
    sendType(2);
}
void eq8_gui::OnButtonEq2Enable(wxCommandEvent&)
{
    sendEnable(2);
}
void eq8_gui::OnButtonEq2Order(wxCommandEvent&)
{
    sendToggle(m_band[1].order, eq8Ids::kBands[1].order, false, true);
}

void eq8_gui::OnKnobEq3Freq(wxScrollEvent&)
{
    sendKnob(m_band[2].freq, eq8Ids::kBands[2].freq);
}
void eq8_gui::OnKnobEq3Db(wxScrollEvent&)
{
    sendKnob(m_band[2].db, eq8Ids::kBands[2].db);
}
void eq8_gui::OnKnobEq3Q(wxScrollEvent&)
{
    sendKnob(m_band[2].q, eq8Ids::kBands[2].q);
}
// The type is the one knob of a band that does not use sendKnob: it is a code, and a fraction
// between two codes would match no filter name.
void eq8_gui::OnKnobEq3Type(wxScrollEvent&)
{
    sendType(3);
}
void eq8_gui::OnButtonEq3Enable(wxCommandEvent&)
{
    sendEnable(3);
}
void eq8_gui::OnButtonEq3Order(wxCommandEvent&)
{
    sendToggle(m_band[2].order, eq8Ids::kBands[2].order, false, true);
}

void eq8_gui::OnKnobEq4Freq(wxScrollEvent&)
{
    sendKnob(m_band[3].freq, eq8Ids::kBands[3].freq);
}
void eq8_gui::OnKnobEq4Db(wxScrollEvent&)
{
    sendKnob(m_band[3].db, eq8Ids::kBands[3].db);
}
void eq8_gui::OnKnobEq4Q(wxScrollEvent&)
{
    sendKnob(m_band[3].q, eq8Ids::kBands[3].q);
}
void eq8_gui::OnKnobEq4Type(wxScrollEvent&)
{
    sendType(4);
}
// Releasing the button of band 4 makes usable false for it, which greys its four knobs and the
// order button.
void eq8_gui::OnButtonEq4Enable(wxCommandEvent&)
{
    sendEnable(4);
}
void eq8_gui::OnButtonEq4Order(wxCommandEvent&)
{
    sendToggle(m_band[3].order, eq8Ids::kBands[3].order, false, true);
}

void eq8_gui::OnKnobEq5Freq(wxScrollEvent&)
{
    sendKnob(m_band[4].freq, eq8Ids::kBands[4].freq);
}
void eq8_gui::OnKnobEq5Db(wxScrollEvent&)
{
    sendKnob(m_band[4].db, eq8Ids::kBands[4].db);
}
void eq8_gui::OnKnobEq5Q(wxScrollEvent&)
{
    sendKnob(m_band[4].q, eq8Ids::kBands[4].q);
}
void eq8_gui::OnKnobEq5Type(wxScrollEvent&)
{
    sendType(5);
}
void eq8_gui::OnButtonEq5Enable(wxCommandEvent&)
{
    sendEnable(5);
}
void eq8_gui::OnButtonEq5Order(wxCommandEvent&)
{
    sendToggle(m_band[4].order, eq8Ids::kBands[4].order, false, true);
}

void eq8_gui::OnKnobEq6Freq(wxScrollEvent&)
{
    sendKnob(m_band[5].freq, eq8Ids::kBands[5].freq);
}
void eq8_gui::OnKnobEq6Db(wxScrollEvent&)
{
    sendKnob(m_band[5].db, eq8Ids::kBands[5].db);
}
void eq8_gui::OnKnobEq6Q(wxScrollEvent&)
{
    sendKnob(m_band[5].q, eq8Ids::kBands[5].q);
}
void eq8_gui::OnKnobEq6Type(wxScrollEvent&)
{
    sendType(6);
}
void eq8_gui::OnButtonEq6Enable(wxCommandEvent&)
{
    sendEnable(6);
}
void eq8_gui::OnButtonEq6Order(wxCommandEvent&)
{
    sendToggle(m_band[5].order, eq8Ids::kBands[5].order, false, true);
}

void eq8_gui::OnKnobEq7Freq(wxScrollEvent&)
{
    sendKnob(m_band[6].freq, eq8Ids::kBands[6].freq);
}
void eq8_gui::OnKnobEq7Db(wxScrollEvent&)
{
    sendKnob(m_band[6].db, eq8Ids::kBands[6].db);
}
void eq8_gui::OnKnobEq7Q(wxScrollEvent&)
{
    sendKnob(m_band[6].q, eq8Ids::kBands[6].q);
}
void eq8_gui::OnKnobEq7Type(wxScrollEvent&)
{
    sendType(7);
}
void eq8_gui::OnButtonEq7Enable(wxCommandEvent&)
{
    sendEnable(7);
}
void eq8_gui::OnButtonEq7Order(wxCommandEvent&)
{
    sendToggle(m_band[6].order, eq8Ids::kBands[6].order, false, true);
}

// Band 8 sits at index 7, the last one the loops in create and reflect reach. Another band would
// need both bounds raised, room in m_band and kBands, and its own table entries and handlers.
void eq8_gui::OnKnobEq8Freq(wxScrollEvent&)
{
    sendKnob(m_band[7].freq, eq8Ids::kBands[7].freq);
}
void eq8_gui::OnKnobEq8Db(wxScrollEvent&)
{
    sendKnob(m_band[7].db, eq8Ids::kBands[7].db);
}
void eq8_gui::OnKnobEq8Q(wxScrollEvent&)
{
    sendKnob(m_band[7].q, eq8Ids::kBands[7].q);
}
void eq8_gui::OnKnobEq8Type(wxScrollEvent&)
{
    sendType(8);
}
// 8 is the highest number that sendEnable and sendType can take.
void eq8_gui::OnButtonEq8Enable(wxCommandEvent&)
{
    sendEnable(8);
}
void eq8_gui::OnButtonEq8Order(wxCommandEvent&)
{
    sendToggle(m_band[7].order, eq8Ids::kBands[7].order, false, true);
}
