#include "gui/tweak/TweakModuleTubeV2.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/Xi_qvxcTube.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "gui/tweak/Tubeinternalproperties.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdint>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTubeV2, wxDialog);

// Several ids name two controls of different kinds; the table routes by the
// kind of event, so the characteristics list (10002), the class slider
// (10004), the headroom slider (10016) and the bias-adjust slider and
// "Only load internals" (10021) reach no handler.
wxBEGIN_EVENT_TABLE(TweakModuleTubeV2, wxDialog)
    EVT_CLOSE(TweakModuleTubeV2::OnCloseWindow)
    EVT_CHOICE(10008, TweakModuleTubeV2::OnTubeTypeSelected)
    EVT_BUTTON(10028, TweakModuleTubeV2::OnEditInternalsClick)
    EVT_RADIOBUTTON(10016, TweakModuleTubeV2::OnPlateFollowerSelected)
    EVT_RADIOBUTTON(10019, TweakModuleTubeV2::OnPushPullSelected)
    EVT_RADIOBUTTON(10011, TweakModuleTubeV2::OnSingleEndedSelected)
    EVT_COMMAND_SCROLL(10002, TweakModuleTubeV2::OnPlateLoadScroll)
    EVT_COMMAND_SCROLL(10005, TweakModuleTubeV2::OnCathodeResistorScroll)
    EVT_CHECKBOX(10013, TweakModuleTubeV2::OnCathodeCapacitorCheck)
    EVT_COMMAND_SCROLL(10017, TweakModuleTubeV2::OnCathodeCapacitorScroll)
    EVT_COMMAND_SCROLL(10025, TweakModuleTubeV2::OnGridResistorScroll)
    EVT_CHECKBOX(10124, TweakModuleTubeV2::OnBiasVoltCheck)
    EVT_BUTTON(10004, TweakModuleTubeV2::OnSineClick)
    EVT_BUTTON(10027, TweakModuleTubeV2::OnTransientClick)
    EVT_BUTTON(10031, TweakModuleTubeV2::OnTransferClick)
    EVT_BUTTON(10115, TweakModuleTubeV2::OnBodeClick)
    EVT_BUTTON(10018, TweakModuleTubeV2::OnApplyClick)
    EVT_BUTTON(10030, TweakModuleTubeV2::OnDoneClick)
    EVT_CHECKBOX(10125, TweakModuleTubeV2::OnDisableCheck)
wxEND_EVENT_TABLE()

namespace {

// The record's word for "on" in disabled, forceBias and cathodeUnbypassed. Reading compares with
// exactly this number, so any other value, 1 included, counts as off; the handlers write 0 for
// off.
constexpr int32_t kOn = 2006;

// Ties a slider to a field of the record by address, so the record has to stay in place for as
// long as the slider is bound. A null slider is skipped.
void bind(qvxSlider* slider, float* field)
{
    if (slider)
        slider->setValueFrom(field);
}

// Skips a null window, so refresh can set the Apply button's state before it looks at anything
// else.
void enable(wxWindow* w, bool on)
{
    if (w)
        w->Enable(on);
}

}  // namespace

// wxIMPLEMENT_DYNAMIC_CLASS makes objects through this constructor. It builds no controls, so
// Create has to follow before the page is used.
TweakModuleTubeV2::TweakModuleTubeV2() = default;

// One-step form: Create clears the control pointers and builds the controls, leaving only
// setStruct to be called before the page is shown.
TweakModuleTubeV2::TweakModuleTubeV2(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleTubeV2::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Must come before the controls are built, as it would wipe their pointers afterwards.
    Init();
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

// Clears the control pointers only. The record, module and stage pointers are not touched here;
// they get their values in setStruct.
void TweakModuleTubeV2::Init()
{
    m_pTubeTypeChoice = nullptr;
    m_pOnlyInternalsCheck = nullptr;
    m_pCharacterChoice = nullptr;
    m_pPlateFollowerRadio = m_pPushPullRadio = m_pSingleEndedRadio = nullptr;
    m_pSupplySlider = m_pPlateLoadSlider = m_pAttenuationSlider = m_pPlateGridFeedbackSlider = nullptr;
    m_pCathodeResistorSlider = nullptr;
    m_pCathodeCapacitorCheck = nullptr;
    m_pCathodeCapacitorSlider = m_pGridResistorSlider = m_pCouplingSlider = m_pClassSlider = nullptr;
    m_pBiasVoltCheck = nullptr;
    m_pBiasVoltSlider = nullptr;
    m_pSineButton = m_pTransientButton = m_pTransferButton = m_pBodeButton = nullptr;
    m_pClipLimitSlider = m_pClipSoftnessSlider = m_pBiasOffsetSlider = m_pBiasShiftSlider = nullptr;
    m_pTrebleBoostSlider = m_pBiasAdjustSlider = m_pHeadroomSlider = nullptr;
    m_pSchematicBitmap = nullptr;
    m_pBypassText = m_pMillerText = nullptr;
    m_pApplyButton = nullptr;
    m_pDisableCheck = nullptr;
}

void TweakModuleTubeV2::CreateControls()
{
    // The same value as wxDefaultCoord, which leaves the width to the control and its sizer.
    constexpr int kDefault = -1;
    // Lets the calls below give the range as minimum, maximum, value; qvxTweakSlider takes the
    // curve first and the maximum before the minimum, so the arguments are reordered here. The
    // height is 16 for every slider.
    auto slider = [this](wxWindowID id, int width, const char* caption, const char* format, float minimum,
                         float maximum, float value, float curve, const char* tip) {
        return qvxTweakSlider(this, id, wxSize(width, 16), curve, 1, value, caption, maximum, minimum, format, tip);
    };

    auto* page = new wxBoxSizer(wxVERTICAL);
    SetSizer(page);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    page->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 0, 0, 5);

    // Tube selection.
    auto* selection = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Tube selection")),
                                           wxVERTICAL);
    left->Add(selection, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);   // two columns, rows as filled
    selection->Add(grid, 0, wxEXPAND, 5);
    const int textFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Tube type")), 0, textFlags, 5);
    m_pTubeTypeChoice = new wxChoice(this, 10008);
    grid->Add(m_pTubeTypeChoice, 0, wxEXPAND | wxALL, 5);
    // An empty cell for the left column, so that the check box lands under the tube list and not
    // under its label.
    grid->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pOnlyInternalsCheck = new wxCheckBox(this, 10021, wxGetTranslation("Only load internals"));
    // Ticked from the start, so picking another tube keeps the circuit settings unless the user
    // clears the box first.
    m_pOnlyInternalsCheck->SetValue(true);
    m_pOnlyInternalsCheck->SetToolTip(
        wxGetTranslation("When selecting a tube type above, only load\nits internal parameters, and do not reset "
                         "the\nconfiguration parameters below."));
    grid->Add(m_pOnlyInternalsCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxButton(this, kEditInternalsId, wxGetTranslation("Edit internals...")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Character")), 0, textFlags, 5);
    m_pCharacterChoice = new wxChoice(this, 10002);
    // An item's position is the number stored in the record's character field: "Neutral" is 0,
    // "Lively" 6, "Emphasize Treble 3" 15. Reordering or inserting items would change the meaning
    // of stored records, so new ones belong at the end.
    for (const char* item : {"Neutral", "Mellow", "Bright", "Round", "Clean", "No character", "Lively",
                             "Emphasize Bass 1", "Emphasize Bass 2", "Emphasize Bass 3", "Emphasize Mid 1",
                             "Emphasize Mid 2", "Emphasize Mid 3", "Emphasize Treble 1", "Emphasize Treble 2",
                             "Emphasize Treble 3"})
        m_pCharacterChoice->Append(wxGetTranslation(item));
    m_pCharacterChoice->SetToolTip(wxGetTranslation(
        "These characteristics only affect the distorted\ncomponent on the audio. It is less likely to\naffect the "
        "sound on low volumes.\n\nThe characteristics depend on the tubes\ninternal capacitance which can act like "
        "a filter.\n\nSome settings contain filters which are non-physical.\n"));
    grid->Add(m_pCharacterChoice, 0, wxEXPAND | wxALL, 5);

    // Schematic details.
    auto* schematic = new wxStaticBoxSizer(
        new wxStaticBox(this, wxID_ANY, wxGetTranslation("Schematic details")), wxVERTICAL);
    left->Add(schematic, 0, wxEXPAND | wxALL, 5);
    m_pPlateFollowerRadio = new wxRadioButton(this, 10016, wxGetTranslation("Plate follower"));
    m_pPushPullRadio = new wxRadioButton(this, 10019, wxGetTranslation("Push-Pull"));
    m_pSingleEndedRadio = new wxRadioButton(this, 10011, wxGetTranslation("Single ended"));
    for (wxRadioButton* r : {m_pPlateFollowerRadio, m_pPushPullRadio, m_pSingleEndedRadio}) {
        // No circuit is chosen yet; refresh selects one from the record's configuration.
        r->SetValue(false);
        schematic->Add(r, 0, wxALL, 5);
    }
    // The values given to the sliders here are only starting positions. Once refresh has a record,
    // it binds each slider to its field.
    m_pSupplySlider = slider(10003, 175, "VPP", "%.0f Volt", 50, 500, 250, -1,
                             "The voltage, as delivered by the powersupply.");
    // This range also holds only until refresh, which writes 20 to 500 for a triode and 0.5 to 10
    // for the other tubes.
    m_pPlateLoadSlider = slider(10002, kDefault, "Plate load (Rp)", "%.1f kOhm", 20, 300, 250, 4,
                                "For a triode, probably a resistor betwen VPP and the plate.\nFor a single ended "
                                "pentode probably a transformer between VPP and the plate.");
    m_pAttenuationSlider = slider(10032, kDefault, "Attenuation (Att)", "%.2f dB", -48, 0, -2, -1,
                                  "The resulting gain of this stage, considering any voltage\ndivision, resistor "
                                  "ladders, splitting etc...");
    // The one slider that may vanish: refresh destroys it when bit 0 of the flags is clear, so its
    // pointer has to be tested before use.
    m_pPlateGridFeedbackSlider = slider(10128, 175, "Plate to Grid feedback", "%.0f dB", -48, 16, -6, -1,
                                        "A (normalized) feedback between plate and grid");
    m_pCathodeResistorSlider = slider(10005, kDefault, "Cathode resistor (Rk)", "%.2f kOhm", 0, 80, 1, 8,
                                      "The cathode resistor affects the distortion curve and the gain of the stage.");
    for (qvxSlider* s : {m_pSupplySlider, m_pPlateLoadSlider, m_pAttenuationSlider, m_pPlateGridFeedbackSlider,
                         m_pCathodeResistorSlider})
        schematic->Add(s, 0, wxEXPAND | wxALL, 5);
    auto* capacitor = new wxBoxSizer(wxHORIZONTAL);
    schematic->Add(capacitor, 0, wxEXPAND | wxLEFT, 5);
    // No label of its own, because the slider beside it carries the caption. The tick decides
    // whether that slider is enabled.
    m_pCathodeCapacitorCheck = new wxCheckBox(this, 10013, wxEmptyString);
    capacitor->Add(m_pCathodeCapacitorCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Wide enough for its caption and the widest read-out, "50.0000 uFarad".
    m_pCathodeCapacitorSlider = slider(10017, 215, "Cathode capacitor (Ck)", "%.4f uFarad", 0.001f, 50, 1, 12,
                                       "By using a cathode capacitor the stage yields a stronger high end.\nThis "
                                       "capacitor controls this 'high shelf' frequency.");
    capacitor->Add(m_pCathodeCapacitorSlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pGridResistorSlider = slider(10025, kDefault, "Grid resistor (Rg)", "%.2f kOhm", 1, 1000, 1, 5,
                                   "The grid resistor affects the 'miller frequency', i.e the total bandwidth of the "
                                   "stage.");
    m_pCouplingSlider = slider(10001, kDefault, "Coupling capacitor frequency (Co)", "%.2f Hz", 1, 750, 25, 8,
                               "The decoupling capacitor removes the DC-offset from the tube\n stage. By selecting "
                               "an appropriate high pass frequency, certain \n dynamic aspects and frequency "
                               "response can be affected.");
    // The caption and format places hold the names of the two ends here, so this slider shows no
    // number: 0 lies at Class A and 1 at Class B.
    m_pClassSlider = slider(10004, kDefault, "Class A", "Class B", 0, 1, 0.75f, -1,
                            "This sets the bias voltage in such a way that the stage works in either Class A, B, AB "
                            "mode.");
    for (qvxSlider* s : {m_pGridResistorSlider, m_pCouplingSlider, m_pClassSlider})
        schematic->Add(s, 0, wxEXPAND | wxALL, 5);
    auto* bias = new wxBoxSizer(wxHORIZONTAL);
    schematic->Add(bias, 0, wxEXPAND | wxLEFT, 5);
    // Like the capacitor's box, this one is named by the slider next to it, which can be moved
    // only while the box is ticked.
    m_pBiasVoltCheck = new wxCheckBox(this, 10124, wxEmptyString);
    bias->Add(m_pBiasVoltCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pBiasVoltSlider = slider(10005, 190, "Bias Volt", "%.2f V", -50, 50, 5, -1,
                               "This sets the bias voltage by forcing it to this value. In some cases it is a "
                               "physical impossibility but is an easier way to fine tune quicker.\n\nPlease view "
                               "results by pressing \"Transfer function\" below.");
    bias->Add(m_pBiasVoltSlider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* analyses = new wxGridSizer(2, 2, 0, 0);
    schematic->Add(analyses, 0, wxEXPAND | wxALL, 5);
    m_pSineButton = new wxButton(this, 10004, wxGetTranslation("Sine wave..."));
    m_pTransientButton = new wxButton(this, 10027, wxGetTranslation("Transient..."));
    m_pTransferButton = new wxButton(this, 10031, wxGetTranslation("Transfer..."));
    m_pBodeButton = new wxButton(this, 10115, wxGetTranslation("Bode..."));
    m_pBodeButton->SetToolTip(wxGetTranslation("The stage's frequency and phase response.\n\nWith Ctrl held: "
                                               "compare it with circuit simulator exports in the Bode comparison "
                                               "dialog."));
    for (wxButton* b : {m_pSineButton, m_pTransientButton, m_pTransferButton, m_pBodeButton})
        analyses->Add(b, 0, wxEXPAND | wxALL, 5);

    // Right column.
    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0, wxEXPAND, 5);
    auto* tweaks = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Non-physical tweaks")),
                                        wxVERTICAL);
    right->Add(tweaks, 0, wxEXPAND | wxALL, 5);
    m_pClipLimitSlider = slider(10033, 175, "Clip limit", "%.1f", 1, 5, 1, 3,
                                "Hard clipping occurs in a tube when the signal is too strong. \nRaising the limit "
                                "for this clipping changes the tone of the \ndistortion for strong signals. \n\n(This "
                                "limit does NOT affect the tube saturation.)");
    m_pClipSoftnessSlider = slider(10034, kDefault, "Clip softness", "%.2f", 0, 1, 1, 3,
                                   "This sets the \"softness\" in the clipping when a tube is being pushed over its "
                                   "limits.\nZero softness is most physically realistic.");
    m_pBiasOffsetSlider = slider(
        10035, kDefault, "Dynamic bias offset amount", "%.2f", 0, 3, 1, 3,
        "Cathode biased tubes usually offset the bias\nwhen the volume of the input signal changes.\nThe effect is "
        "subtle but affects the total dynamics\nof the sound. A value of \"1\" here represents the\nnormal case, "
        "\"0\" turns it off. A value over 1\nis unlikely to occur in reality but adds a certain\n\"crunch\" to the "
        "sound.");
    m_pBiasShiftSlider = slider(10026, kDefault, "Bias shift time constant", "%.2f Hz", 1, 200, 25, 4,
                                "Used in conjunction with 'Dynamic bias offset'.\nIt defines the speed of which the "
                                "bias is offset.");
    m_pTrebleBoostSlider = slider(
        10000, kDefault, "Cathode biased treble boost", "%.2f", 0, 2, 1, -1,
        "The tubes internal plate resistance, plate resistor, the cathode resistor and and cathode capacitor all act "
        "similar to a lowshelf filter. This always affects the low end frequency response of the stage. Setting "
        "this parameter to 0 nullifies this effect and setting it to 2, doubles it. In real-life this cannot be "
        "changed from 1.0.");
    m_pBiasAdjustSlider = slider(10021, kDefault, "Bias adjust", "%.2f V", -5, 5, 0.75f, -1,
                                 "Additional bias adjustment of triode input.");
    m_pHeadroomSlider = slider(10016, kDefault, "Extra input headroom", "%.2f dB", -16, 16, 0, -1,
                               "Add some extra headroom to the stage at the expense of\ndistortion. (The stage "
                               "becomes more linear.)");
    for (qvxSlider* s : {m_pClipLimitSlider, m_pClipSoftnessSlider, m_pBiasOffsetSlider, m_pBiasShiftSlider,
                         m_pTrebleBoostSlider, m_pBiasAdjustSlider, m_pHeadroomSlider})
        tweaks->Add(s, 0, wxEXPAND | wxALL, 5);

    m_pSchematicBitmap = new qvxStaticBitmap(this, 10118, wxDefaultPosition, wxSize(200, 200), wxNO_BORDER);
    // A first picture that matches configuration 0; refresh replaces it once the record is known.
    m_pSchematicBitmap->setBitmapFile("skins/tube_config_pf.jpg");
    m_pSchematicBitmap->setHSLModifiers("");
    right->Add(m_pSchematicBitmap, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Placeholder texts until refresh reads the frequencies from the stage.
    m_pBypassText = new wxStaticText(this, wxID_STATIC, wxGetTranslation("..."));
    m_pMillerText = new wxStaticText(this, wxID_STATIC, wxGetTranslation("..."));
    right->Add(m_pBypassText, 0, wxEXPAND | wxALL, 5);
    right->Add(m_pMillerText, 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    right->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 5);
    m_pApplyButton = new wxButton(this, 10018, wxGetTranslation("Apply"));
    buttons->Add(m_pApplyButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* done = new wxButton(this, kDoneId, wxGetTranslation("Done"));
    // Makes Return press Done, which closes the page without preparing the stage; that is left to
    // Apply.
    done->SetDefault();
    buttons->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pDisableCheck = new wxCheckBox(this, 10125, wxGetTranslation("Disable circuit"), wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_RIGHT);
    m_pDisableCheck->SetToolTip(wxGetTranslation("Checking this option completely disables this tube component."));
    right->Add(m_pDisableCheck, 0, wxALIGN_RIGHT | wxALL, 5);
}

// The part common to both setStruct overloads. It keeps plain pointers and takes no copy, so the
// record and the module must outlive the page's use of them.
void TweakModuleTubeV2::store(qvxcTubeParams* params, Xi_miscCoreAccess* module, int32_t stageCount, int32_t flags)
{
    m_pParams = params;
    m_pModule = module;
    m_iStageCount = stageCount;
    m_iFlags = flags;
}

// Sets the float pointer and clears the double one, so at most one of the two is ever set and the
// stage functions can pick the type by testing them. refresh comes last because it reads
// everything stored before it. A null stage is accepted: the frequencies then read "N/A".
void TweakModuleTubeV2::setStruct(qvxcTubeParams* params, Xi_miscCoreAccess* module, Xi_qvxcTube<float, 0>* stages,
                                  int32_t stageCount, int32_t flags)
{
    store(params, module, stageCount, flags);
    m_pStagesFloat = stages;
    m_pStagesDouble = nullptr;
    refresh();
}

// The double-precision counterpart: the float pointer has to be cleared, because the stage
// functions test it first and would otherwise go on using an earlier stage.
void TweakModuleTubeV2::setStruct(qvxcTubeParams* params, Xi_miscCoreAccess* module, Xi_qvxcTube<double, 1>* stages,
                                  int32_t stageCount, int32_t flags)
{
    store(params, module, stageCount, flags);
    m_pStagesFloat = nullptr;
    m_pStagesDouble = stages;
    refresh();
}

// Reads the figure from whichever stage is set, narrowed to float for display. With no stage it
// returns -1, which bypassText shows as "N/A".
float TweakModuleTubeV2::stageBypassFrequency() const
{
    if (m_pStagesFloat)
        return m_pStagesFloat->getBypassCutFrequency();
    if (m_pStagesDouble)
        return float(m_pStagesDouble->getBypassCutFrequency());
    return -1.0f;
}

// The 0 returned without a stage is never displayed, since the frequency is -1 in the same case
// and bypassText returns before it uses the gain.
float TweakModuleTubeV2::stageBypassGain() const
{
    if (m_pStagesFloat)
        return m_pStagesFloat->getBypassGainDb();
    if (m_pStagesDouble)
        return float(m_pStagesDouble->getBypassGainDb());
    return 0.0f;
}

// Same choice of stage as for the bypass figures, with -1 again standing for "no stage", which
// millerText turns into "N/A".
float TweakModuleTubeV2::stageMillerFrequency() const
{
    if (m_pStagesFloat)
        return m_pStagesFloat->getMillerFrequency();
    if (m_pStagesDouble)
        return float(m_pStagesDouble->getMillerFrequency());
    return -1.0f;
}

// Passes the sample rate and the record to the stage's prepare, and does nothing when neither
// pointer is set. It takes no lock itself: OnApplyClick holds the module's lock around the call,
// and a new caller has to do the same.
void TweakModuleTubeV2::prepareStages(float sampleRate)
{
    // Both openers hand one stage; a count above 1 still names that one.
    if (m_pStagesFloat)
        m_pStagesFloat->prepare(sampleRate, m_pParams);
    if (m_pStagesDouble)
        m_pStagesDouble->prepare(double(sampleRate), m_pParams);
}

// Brings the controls in line with the record. It runs after setStruct and after each change of
// tube or configuration, because those decide which controls are enabled and which range the plate
// load has. Setting check boxes, radio buttons and choices from code sends no wx events, so the
// handlers don't run in response. Without a record only the Apply button is updated.
void TweakModuleTubeV2::refresh()
{
    QVX_SCOPE("TweakModuleTubeV2::refresh");
    // qvxRunTubePage passes a count of 0 when there is no stage, so there is nothing to apply.
    enable(m_pApplyButton, m_iStageCount > 0);
    if (!m_pParams)
        return;
    qvxcTubeParams& p = *m_pParams;
    const bool triode = qvxcTubeTypes::isTriode(p.tubeType);
    // The configuration words are 0, 2 and 3. For any other number, 1 for instance, all three
    // flags are false: no radio button is selected and no picture is shown.
    const bool plateFollower = p.configuration == 0;
    const bool pushPull = p.configuration == 2;
    const bool singleEnded = p.configuration == 3;

    // The picture of the configuration, framed in black; none for another word.
    if (m_pSchematicBitmap) {
        // Done before the choice of picture, so that a configuration without one doesn't keep
        // showing the picture of the previous one.
        m_pSchematicBitmap->releaseBitmaps();
        const char* picture = plateFollower ? "skins/tube_config_pf.jpg"
                              : singleEnded ? "skins/tube_config_se.jpg"
                              : pushPull    ? "skins/tube_config_pp.jpg"
                                            : nullptr;
        if (picture) {
            m_pSchematicBitmap->setBitmapFile(picture);
            // A missing file leaves the control a 1 x 1 placeholder: nothing to frame.
            qvxBitmap* image = m_pSchematicBitmap->m_pImage.get();
            if (image && image->isUsable() && image->getWidth() > 1 && image->getHeight() > 1)
                image->drawBorder(wxColour(0, 0, 0));
        }
        m_pSchematicBitmap->refresh(true);
    }

    m_pDisableCheck->SetValue(p.disabled == kOn);
    m_pBiasVoltCheck->Enable(!triode);
    m_pBiasVoltCheck->SetValue(p.forceBias == kOn);
    // Reads back the tick set on the line before, so these two lines must keep their order. The
    // same goes for the capacitor's box and slider below.
    m_pBiasVoltSlider->Enable(m_pBiasVoltCheck->GetValue());
    bind(m_pBiasVoltSlider, &p.biasVolt);
    bind(m_pHeadroomSlider, &p.extraHeadroom);
    // A triode is offered only the plate follower, other tubes only push-pull and single ended.
    // Selection follows the record and enabling follows the tube, so a button can be selected and
    // greyed at once.
    m_pPlateFollowerRadio->SetValue(plateFollower);
    m_pPlateFollowerRadio->Enable(triode);
    m_pPushPullRadio->SetValue(pushPull);
    m_pPushPullRadio->Enable(!triode);
    m_pSingleEndedRadio->SetValue(singleEnded);
    m_pSingleEndedRadio->Enable(!triode);
    // The field says the opposite of the box: it is on when the capacitor is absent. A record with
    // 0 there therefore shows a tick.
    m_pCathodeCapacitorCheck->SetValue(p.cathodeUnbypassed != kOn);
    m_pCathodeCapacitorSlider->Enable(m_pCathodeCapacitorCheck->GetValue());

    // The plate load's range follows the kind. The range is written directly
    // (a new minimum above the old maximum would otherwise swap the ends),
    // and the value is clamped into it while the slider is bound to nothing.
    {
        qvxSlider& s = *m_pPlateLoadSlider;
        s.m_pLinkedFloat = nullptr;
        s.m_pLinkedInt = nullptr;
        s.m_pLinkedValue = nullptr;
        s.fMin = triode ? 20.0f : 0.5f;
        s.fMax = triode ? 500.0f : 10.0f;
        s.m_minGiven = s.m_maxGiven = true;
        s.m_reversed = false;
        // The slider is built at 250, so for a tube that is not a triode this brings it down to
        // 10. The links were cleared above to keep such a figure out of the record; the record's
        // own value arrives with the next call.
        s.setValue(s.fValue);
        s.setValueFrom(&p.plateLoad);
        s.setLabel(triode ? "Plate load (Rp)" : "Transformer impedance (Z)");
        s.refresh(false);
    }
    bind(m_pCathodeResistorSlider, &p.cathodeResistor);
    bind(m_pCathodeCapacitorSlider, &p.cathodeCapacitor);
    bind(m_pGridResistorSlider, &p.gridResistor);
    if (m_pPlateGridFeedbackSlider) {
        // Bit 0 tells whether the circuit has the feedback path: flags of 1 or 3 bind the slider,
        // 0 or 2 remove it.
        if (m_iFlags & 1) {
            bind(m_pPlateGridFeedbackSlider, &p.plateGridFeedbackDb);
        } else {
            // Gone for the page's life: the entry's circuit has no such path.
            m_pPlateGridFeedbackSlider->Destroy();
            // refresh runs again after later changes, and the test above relies on this null to
            // keep away from the destroyed window.
            m_pPlateGridFeedbackSlider = nullptr;
        }
    }
    bind(m_pSupplySlider, &p.supplyVolt);
    // The bias class matters to push-pull only. The slider is bound in the other configurations
    // too, so it still shows the stored value while greyed.
    m_pClassSlider->Enable(pushPull);
    bind(m_pClassSlider, &p.biasClass);
    m_pBiasAdjustSlider->Enable(triode);
    bind(m_pBiasAdjustSlider, &p.biasAdjust);
    m_pBiasShiftSlider->Enable(triode);
    bind(m_pBiasShiftSlider, &p.biasShiftTime);
    bind(m_pAttenuationSlider, &p.attenuationDb);
    // A stored number outside the list, such as -1 or 16 with the present sixteen items, selects
    // nothing. storeCharacter then leaves that number alone.
    m_pCharacterChoice->SetSelection(p.character >= 0 && p.character < int32_t(m_pCharacterChoice->GetCount())
                                         ? int(p.character)
                                         : wxNOT_FOUND);
    m_pClipLimitSlider->Enable(!pushPull);
    bind(m_pClipLimitSlider, &p.clipLimit);
    bind(m_pClipSoftnessSlider, &p.clipSoftness);
    bind(m_pBiasOffsetSlider, &p.dynamicBiasAmount);
    m_pBiasOffsetSlider->Enable(!pushPull);
    bind(m_pTrebleBoostSlider, &p.cathodeTrebleBoost);
    // Needs the capacitor as well as a configuration other than push-pull. OnCathodeCapacitorCheck
    // applies the same rule, so a change here has to be made there too.
    m_pTrebleBoostSlider->Enable(!pushPull && m_pCathodeCapacitorCheck->GetValue());
    bind(m_pCouplingSlider, &p.couplingHz);
    updateBypassText(true);
    updateMillerText(true);

    // Only the stage's own kind is offered, so a stage keeps its kind.
    m_pTubeTypeChoice->Clear();
    // The list ends at the first table row with a null or empty name, and in any case after 100
    // rows.
    for (int i = 0; i < qvxcTubeTypes::count && i < 100; ++i) {
        const char* name = qvxcTubeTypes::table[i].name;
        if (!name || !*name)
            break;
        if (qvxcTubeTypes::isTriode(i) != triode)
            continue;
        // The table index travels with the item because skipped rows make list positions differ
        // from it. If rows 0 and 2 are triodes and row 1 is not, the second item in a triode's
        // list is at position 1 but carries 2.
        const int item = m_pTubeTypeChoice->Append(wxString::FromUTF8(name), reinterpret_cast<void*>(intptr_t(i)));
        if (i == p.tubeType)
            m_pTubeTypeChoice->SetSelection(item);
    }
    // The picture, the labels and a removed slider can change the space needed, so the window is
    // sized again before its contents are laid out.
    Fit();
    Layout();
}

wxString TweakModuleTubeV2::bypassText(bool valid, float hz, float gainDb)
{
    if (!valid)
        return "Bypass cut frequency: ??";
    // Not a number: no corner either.
    if (!(hz >= 0.0f))
        return "Bypass cut frequency: N/A";
    // Also catches infinity, so the conversion to int below only sees values from 0 to 20000.
    if (hz > 20000.0f)
        return "Bypass cut frequency: > 20 kHz";
    return wxString::Format("Bypass cut frequency: %d Hz (%.1f dB)", int(hz), double(gainDb));
}

// Follows the same steps as bypassText, without a gain. The order matters here too: a negative
// value or one that is not a number has to be caught before the conversion to int.
wxString TweakModuleTubeV2::millerText(bool valid, float hz)
{
    if (!valid)
        return "Miller frequency: ??";
    if (!(hz >= 0.0f))
        return "Miller frequency: N/A";
    if (hz > 20000.0f)
        return "Miller frequency: > 20 kHz";
    return wxString::Format("Miller frequency: %d Hz", int(hz));
}

// With valid false the text is greyed and the stage is not asked, because its figures belong to
// the settings last prepared and not to the ones now shown. Passing true reads them again.
void TweakModuleTubeV2::updateBypassText(bool valid)
{
    m_pBypassText->Enable(valid);
    m_pBypassText->SetLabel(bypassText(valid, valid ? stageBypassFrequency() : 0.0f,
                                       valid ? stageBypassGain() : 0.0f));
}

// Kept apart from the bypass text so that each edit marks only the figure it affects: the grid
// resistor touches this one, the cathode parts and the plate load the other.
void TweakModuleTubeV2::updateMillerText(bool valid)
{
    m_pMillerText->Enable(valid);
    m_pMillerText->SetLabel(millerText(valid, valid ? stageMillerFrequency() : 0.0f));
}

// The character list has no event handler, so its selection reaches the record only through this
// call, from Apply and Done. The result is always true and both callers ignore it.
bool TweakModuleTubeV2::storeCharacter()
{
    // No selection (a stored characteristic outside the list) keeps the stored one.
    const int selected = m_pCharacterChoice ? m_pCharacterChoice->GetSelection() : wxNOT_FOUND;
    if (m_pParams && selected != wxNOT_FOUND)
        m_pParams->character = selected;
    return true;
}

void TweakModuleTubeV2::OnCloseWindow(wxCloseEvent& event)
{
    // Skip passes the event on to wxDialog's own close handling, which ends the dialog. This way
    // out doesn't go through storeCharacter, while slider and check box edits are in the record
    // already.
    event.Skip();
}

void TweakModuleTubeV2::OnDoneClick(wxCommandEvent&)
{
    storeCharacter();
    // Ends the loop started by ShowModal, so the page has to be run modally. qvxRunTubePage
    // doesn't look at the result.
    EndModal(0);
}

void TweakModuleTubeV2::OnApplyClick(wxCommandEvent&)
{
    QVX_SCOPE("TweakModuleTubeV2::OnApplyClick");
    // Comes before prepareStages, so that the newly chosen character is part of what the stage is
    // prepared with.
    storeCharacter();
    if (!m_pParams)
        return;
    // Held until the function returns, so both the preparation and the reading of the new figures
    // happen under it.
    qvxModuleLock hold(m_pModule, qvxModuleLock::skipFirst);
    if (m_iStageCount > 0) {
        // Without a module the rate falls back to 44100, so a stage can still be prepared.
        prepareStages(m_pModule ? m_pModule->getSampleRate() : 44100.0f);
        updateBypassText(true);
        updateMillerText(true);
    }
}

void TweakModuleTubeV2::OnTubeTypeSelected(wxCommandEvent&)
{
    const int item = m_pTubeTypeChoice->GetSelection();
    if (!m_pParams || item == wxNOT_FOUND)
        return;
    // Takes the table index stored with the item. The list position would name the wrong tube,
    // since the list leaves out tubes of the other kind.
    const auto type = int32_t(reinterpret_cast<intptr_t>(m_pTubeTypeChoice->GetClientData(unsigned(item))));
    qvxcTubeParams& p = *m_pParams;
    p.tubeType = type;
    // The tube's values are loaded into a separate record first, so that the user's settings are
    // still there when only a part is to be taken over.
    qvxcTubeParams defaults;
    qvxcTubeTypes::loadTubeType(type, &defaults);
    // Copies the eight values that describe the tube itself. Circuit settings such as supply,
    // plate load and resistors stay as they are. A new internal parameter in the record needs its
    // own line here.
    if (m_pOnlyInternalsCheck->GetValue()) {
        p.mu = defaults.mu;
        p.ex = defaults.ex;
        p.kg1 = defaults.kg1;
        p.kp = defaults.kp;
        p.kvb = defaults.kvb;
        p.plateResistance = defaults.plateResistance;
        p.gridCathodeCap = defaults.gridCathodeCap;
        p.gridPlateCap = defaults.gridPlateCap;
    } else {
        // Overwrites the whole record, circuit settings included. The record stays at its address,
        // so the sliders' bindings remain good, and refresh below makes the controls show the new
        // values.
        p = defaults;
    }
    refresh();
}

// The plate load is left alone here, unlike in the other two handlers. refresh then changes the
// picture and the enabled controls to suit.
void TweakModuleTubeV2::OnPlateFollowerSelected(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    m_pParams->configuration = 0;
    refresh();
}

void TweakModuleTubeV2::OnPushPullSelected(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    // One transformer's half for each tube of the pair.
    if (m_pParams->configuration == 3)
        m_pParams->plateLoad = 0.25f * qvxTweakChecked(m_pParams->plateLoad);
    m_pParams->configuration = 2;
    refresh();
}

void TweakModuleTubeV2::OnSingleEndedSelected(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    // Reverses the step made by OnPushPullSelected, 2 becoming 8 again, so switching back and
    // forth keeps the load. Coming from any configuration but push-pull, the value is not scaled.
    if (m_pParams->configuration == 2)
        m_pParams->plateLoad = 4.0f * qvxTweakChecked(m_pParams->plateLoad);
    m_pParams->configuration = 3;
    refresh();
}

void TweakModuleTubeV2::OnCathodeCapacitorCheck(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    const bool on = m_pCathodeCapacitorCheck->GetValue();
    // Inverted, as in refresh: ticking the box stores 0, clearing it stores kOn.
    m_pParams->cathodeUnbypassed = on ? 0 : kOn;
    m_pCathodeCapacitorSlider->Enable(on);
    // The record has just changed but refresh isn't called, so the dependent sliders are updated
    // by hand, with the same condition refresh uses.
    m_pTrebleBoostSlider->Enable(m_pParams->configuration != 2 && on);
    updateBypassText(false);
}

// Writes the switch to the record at once and frees or greys the voltage slider. The voltage
// itself is kept while the box is clear, so ticking it again brings the same value back.
void TweakModuleTubeV2::OnBiasVoltCheck(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    const bool on = m_pBiasVoltCheck->GetValue();
    m_pParams->forceBias = on ? kOn : 0;
    m_pBiasVoltSlider->Enable(on);
}

// Only the record changes here; the stage is not prepared. The on value has to be kOn, because
// that is what refresh compares with.
void TweakModuleTubeV2::OnDisableCheck(wxCommandEvent&)
{
    if (m_pParams)
        m_pParams->disabled = m_pDisableCheck->GetValue() ? kOn : 0;
}

// The slider is bound to the record's field, so there is no value to store. The handler only marks
// the bypass figure as out of date. The other scroll handlers work the same way.
void TweakModuleTubeV2::OnPlateLoadScroll(wxScrollEvent&)
{
    updateBypassText(false);
}

void TweakModuleTubeV2::OnCathodeResistorScroll(wxScrollEvent&)
{
    updateBypassText(false);
}

void TweakModuleTubeV2::OnCathodeCapacitorScroll(wxScrollEvent&)
{
    updateBypassText(false);
}

// The only scroll handler that marks the Miller figure, since the grid resistor enters that
// frequency and not the bypass one.
void TweakModuleTubeV2::OnGridResistorScroll(wxScrollEvent&)
{
    updateMillerText(false);
}

void TweakModuleTubeV2::OnEditInternalsClick(wxCommandEvent&)
{
    {
        // The inner block destroys the dialog before the texts are updated. It is given the same
        // record as this page, so its edits need no copying back.
        Tubeinternalproperties dialog(this, 10029, wxGetTranslation("Tube internal properties"), wxDefaultPosition,
                                      wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        dialog.setStruct(m_pParams);
        dialog.ShowModal();
    }
    // The dialog's result is not examined, so both figures are marked as out of date even if
    // nothing was changed. Pressing Apply brings them back.
    updateBypassText(false);
    updateMillerText(false);
}

// Opens the page for one entry and returns when it is closed. The entry's data and component
// arrive as untyped pointers and the casts check nothing, so the data must be a qvxcTubeParams and
// doubleComponent must match the stage's real type. An entry without data is logged and no page is
// opened.
void qvxRunTubePage(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry& entry,
                    const wxString& caption, wxWindowID id)
{
    QVX_SCOPE("qvxRunTubePage");
    auto* params = static_cast<qvxcTubeParams*>(entry.pData);
    if (!params) {
        QVX_LOG(QVX_LOG_WARNING, "A tube-stage entry without its record: no page");
        return;
    }
    // Lives on the stack and is destroyed on return, so the record and the stage only need to last
    // for the duration of this call.
    TweakModuleTubeV2 page(parent, id, caption, wxDefaultPosition, wxSize(400, 300),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Selects the overload, and with it the stage type. The count is forced to 0 when there is no
    // component, whatever the entry says, which greys Apply and keeps OnApplyClick from preparing
    // anything. The record can still be edited then.
    if (entry.doubleComponent)
        page.setStruct(params, module, static_cast<Xi_qvxcTube<double, 1>*>(entry.pComponent),
                       entry.pComponent ? entry.count : 0, entry.flags);
    else
        page.setStruct(params, module, static_cast<Xi_qvxcTube<float, 0>*>(entry.pComponent),
                       entry.pComponent ? entry.count : 0, entry.flags);
    page.ShowModal();
}

// Registers qvxRunTubePage as the runner for tube-stage entries. It has to be called before such
// an entry is opened, as nothing else here connects the page to them.
void qvxInstallTubePage()
{
    qvxSetTweakPageRunner(QVX_TWEAK_TUBE_STAGE, &qvxRunTubePage);
}
