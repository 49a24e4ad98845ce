/*
 * Builds a dialog page that edits a transformer record through five sliders linked to its fields.
 * setStruct first repairs values that cannot be used, then links the sliders, then refreshes the
 * readout. The matching slider has an extra display: its text carries a name for the current
 * range, and a label below shows the level computed from it. The controls must be created before
 * setStruct gets a record.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/controls/qvxControlReading.h"

#include "dsp/circuit/qvxcTransformer.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTransformer, wxDialog);

// The matching slider (10003) has a handler of its own, while the other four share OnSlider.
wxBEGIN_EVENT_TABLE(TweakModuleTransformer, wxDialog)
    EVT_CLOSE(TweakModuleTransformer::OnCloseWindow)
    EVT_COMMAND_SCROLL(10003, TweakModuleTransformer::OnMatchingScroll)
    EVT_COMMAND_SCROLL(10001, TweakModuleTransformer::OnSlider)
    EVT_COMMAND_SCROLL(10000, TweakModuleTransformer::OnSlider)
    EVT_COMMAND_SCROLL(10002, TweakModuleTransformer::OnSlider)
    EVT_COMMAND_SCROLL(10004, TweakModuleTransformer::OnSlider)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleTransformer::OnSDoneClick)
wxEND_EVENT_TABLE()

void TweakModuleTransformer::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Adds an empty cell and then the slider, which makes one full row of the two-column grid. It
    // returns the slider so that creating, placing and storing it fit in one statement.
    auto row = [&](qvxSlider* slider) {
        grid->Add(5, 5, 0, wxALL, 5);
        grid->Add(slider, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return slider;
    };
    m_pMatching = row(qvxTweakSlider(this, 10003, wxSize(175, 16), -1, 1, 1, "Matching", 1, 0.01f, "%.2f",
                                     "Select a \"dimension\" to match this particular amp."));
    m_pPrimaryHighPass =
        row(qvxTweakSlider(this, 10001, wxSize(175, 16), 3, 1, 1, "Primary High Pass", 100, 5, "%.2f",
                           "The primary winding of the transformer will yield this high pass response."));
    m_pSecondaryLowPass =
        row(qvxTweakSlider(this, 10000, wxSize(175, 16), 3, 1, 1, "Secondary Low Pass", 30000, 3000, "%.2f",
                           "The Secondary winding of the transformer will yield this low pass response."));
    m_pDirectContribution =
        row(qvxTweakSlider(this, 10002, wxSize(175, 16), 6, 1, 1, "Direct Contribution", 0.25f, 0.001f, "%.3f",
                           "The direct amount of magnetic flux, not going through the core."));
    m_pFluxLeakage = row(qvxTweakSlider(this, 10004, wxSize(175, 16), 8, 1, 1, "Flux leakage", 0.1f, 0.0001f, "%.5f",
                                        "A smaller leakage yields a fuller but more saturated sound."));
    grid->Add(5, 5, 0, wxALL, 5);
    // Starts blank; updateMatchingReadout supplies the text.
    m_pLevel = new wxStaticText(this, wxID_STATIC, " ");
    grid->Add(m_pLevel, 0, wxALIGN_LEFT | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")), 0, wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_LEFT | wxALL, 5);
}

// Attaches the page to a record and may change it while doing so. The sliders keep the field
// addresses, so the record must stay alive while they are linked. With null the controls are left
// untouched.
void TweakModuleTransformer::setStruct(qvxcTransformerParams* record)
{
    m_pParams = record;
    if (!record)
        return;
    {
        qvxTweakLock::Hold hold(m_lock);
        // NaN needs its own test, as it never equals zero. The replacement 0.0003 lies inside the
        // slider's range of 0.0001 to 0.1.
        if (record->fluxLeakage == 0.0f || std::isnan(record->fluxLeakage))
            record->fluxLeakage = 0.0003f;
        const float c = qvxTweakChecked(record->matchingCoefficient);
        // Written as a negation so that NaN is caught along with zero and negative values.
        if (!(c > 0.0f)) {
            // The older whole-number matching n gives the same level as the
            // coefficient ln(n / 3) / 6 + 0.5.
            const int32_t n = record->matching;
            // Zero is handled apart because its logarithm is minus infinity. n = 3 gives 0.5; n =
            // 6 gives ln(2) / 6 + 0.5, about 0.6155, which the readout shows as a level of 18000,
            // or 3000 times n.
            record->matchingCoefficient = n == 0 ? 0.5f : float(std::log(double(n) / 3.0) / 6.0 + 0.5);
        }
    }
    // Pairs each slider with its field for the loop below. Inside this method the name hides the
    // Bind method inherited from wxEvtHandler.
    struct Bind {
        qvxSlider* slider;
        float* field;
    };
    for (const Bind& b : {Bind{m_pPrimaryHighPass, &record->primaryHighPass},
                          Bind{m_pSecondaryLowPass, &record->secondaryLowPass},
                          Bind{m_pDirectContribution, &record->directContribution},
                          Bind{m_pMatching, &record->matchingCoefficient},
                          Bind{m_pFluxLeakage, &record->fluxLeakage}}) {
        b.slider->m_pLinkedLock = &m_lock;
        b.slider->setValueFrom(b.field);
    }
    // Comes last because it reads the matching slider, which has just received the record's value.
    updateMatchingReadout();
}

// Names the range a matching value falls in. The limits are tested in rising order and the first
// match wins, so each test relies on those before it; 0.5 fails five tests and ends as "Matched".
const char* TweakModuleTransformer::matchingName(float v)
{
    // Comparing as double makes the rounding of float visible at the limits: 0.35f is slightly
    // below 0.35 and still counts as "Crunch".
    const double d = double(v);
    if (d < 0.15)
        return "Dropout";
    if (v < 0.25f)
        return "Breakup";
    if (d < 0.35)
        return "Crunch";
    if (d < 0.45)
        return "Undermatched";
    if (d < 0.55)
        return "Matched";
    if (d < 0.7)
        return "Overmatched";
    // The top range is tested before the one below it, which leaves 0.7 to 0.85 for "Solid".
    if (d >= 0.85)
        return "Transparent";
    return "Solid";
}

void TweakModuleTransformer::updateMatchingReadout()
{
    const float v = knobReading(*m_pMatching);
    // The name becomes part of a printf format, so it must not contain a percent sign. At 0.5 the
    // slider shows "(Matched) 0.50".
    m_pMatching->setValuePrintf(wxString("(") + matchingName(v) + ") %0.2f");
    // The slider is marked before repainting. Refresh queues the redraw and Update carries it out
    // at once, so the text keeps up while the slider is dragged.
    m_pMatching->m_dirty = true;
    m_pMatching->Refresh(false);
    m_pMatching->Update();
    // Uses the same curve as the conversion in setStruct, solved for the level: 0.5 gives 9000.0
    // and the slider's maximum of 1 gives about 180770.
    m_pLevel->SetLabel(wxString::Format("Matching level %.1f", 9000.0 * std::exp(6.0 * (double(v) - 0.5))));
}
