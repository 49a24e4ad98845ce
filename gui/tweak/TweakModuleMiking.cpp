/*
 * Dialog page for one mikingParams record: microphone model, distance, cone position and angle.
 * setStruct copies the record into the controls, converting units on the way, and writeStruct
 * converts them back and stores them under m_lock. Both the Apply button and closing the window
 * write, so neither of them discards changes. The record belongs to the caller and must live until
 * then.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/controls/qvxControlReading.h"

#include "dsp/cabinet/miking.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleMiking, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleMiking, wxDialog)
    EVT_CLOSE(TweakModuleMiking::OnCloseWindow)
    EVT_COMMAND_SCROLL(10040, TweakModuleMiking::OnSlider)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleMiking::OnSDoneClick)
wxEND_EVENT_TABLE()

namespace {

// Position in this list decides the stored model: entry 0 means no microphone, and entry k means
// model k - 1. "SX57" is therefore model 0 and the last entry, at index 20, is model 19. Adding an
// entry also means changing the limit of 20 in setStruct, and inserting one in the middle
// renumbers the models behind it.
const char* const kMicrophones[] = {
    "None", "SX57", "MDX421 U", "MDX441 Normal", "MDX441 6dB Bass cut", "MDX441 9dB Bass cut",
    "MDX441 12dB Bass cut", "MDX441 18dB Bass cut", "UX87 Omni", "UX87 Cardioid", "UX87 Figure 8",
    "UX87 Omni Bass cut", "UX87 Cardioid Bass cut", "UX87 Figure 8 Bass cut", "KMX84", "X414 Omni",
    "X414 Cardioid", "X414 Omni 75 Hz cut", "X414 Cardioid 75 Hz cut", "X414 Omni 150 Hz cut",
    "X414 Cardioid 150 Hz cut"};

}  // namespace

void TweakModuleMiking::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* box = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Microphone setup"), wxDefaultPosition,
                                wxDefaultSize, 0, "groupBox");
    auto* boxSizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    top->Add(boxSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);  // grows by rows; wx 3.2 refuses more items than declared
    boxSizer->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the left cell of a row, so it has to be called right before the matching control is
    // added.
    auto caption = [&](const char* text, int align) {
        grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText"),
                  0, wxALIGN_RIGHT | align | wxALL, 5);
    };
    caption("Microphone model", wxALIGN_CENTER_VERTICAL);
    m_pModel = new wxChoice(this, 10025, wxDefaultPosition, wxSize(128, -1), 0, nullptr, 0, wxDefaultValidator,
                            "choice");
    for (const char* name : kMicrophones)
        m_pModel->Append(wxGetTranslation(name));
    grid->Add(m_pModel, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    caption("Distance from speaker", wxALIGN_BOTTOM);
    // The slider runs from 0.05 to 25 and the record holds a fifth of its value, so stored
    // distances lie between 0.01 and 5.
    m_pDistance = qvxTweakSlider(this, 10040, wxSize(128, 16), 3, 1, 1, "Distance:", 25, 0.05f, "%.02f\"",
                                 "The distance from speaker out to the mike.");
    grid->Add(m_pDistance, 0, wxALIGN_CENTER | wxALL, 5);
    caption("Distance from cone", wxALIGN_BOTTOM);
    m_pCone = qvxTweakSlider(this, 10001, wxSize(128, 16), -1, 1, 1, "Cone", 100, 0, "Edge",
                             "The mike position between the cone and speaker edge.\nWhen run in stereo, a second "
                             "virtual mike is used for stereo effect.");
    grid->Add(m_pCone, 0, wxALIGN_CENTER | wxALL, 5);
    caption("Angle", wxALIGN_BOTTOM);
    m_pAngle = qvxTweakSlider(this, 10000, wxSize(128, 16), -1, 1, 1, "Radians:", 6.28f, 0, "%.02f radians",
                              "When run in stereo, this parameter represents the angle between two virtual mikes.");
    grid->Add(m_pAngle, 0, wxALIGN_CENTER | wxALL, 5);
    // An empty left cell, which puts the metres label in the right column under the sliders.
    grid->Add(5, 5, 0, wxALIGN_CENTER | wxALL, 5);
    m_pMetres = new wxStaticText(this, wxID_STATIC, " ");
    grid->Add(m_pMetres, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* apply = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Apply"), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, "button");
    apply->SetDefault();
    top->Add(apply, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// A null record is stored and the controls keep their state; writeStruct then has nothing to write
// to.
void TweakModuleMiking::setStruct(mikingParams* record)
{
    m_pParams = record;
    if (!record)
        return;
    // A record that is switched off shows "None" whatever its model is. Switched on, model 4
    // selects entry 5, and a model outside 0 to 19 selects nothing.
    int position = 0;
    if (record->on != 0)
        position = record->model >= 0 && record->model < 20 ? record->model + 1 : wxNOT_FOUND;
    m_pModel->SetSelection(position);
    const float distance = qvxTweakChecked(record->distance);
    const float cone = qvxTweakChecked(record->coneOffset);
    const float angle = qvxTweakChecked(record->angle);
    // Undone by writeStruct: a stored distance of 0.2 puts the slider at 1, and a cone offset of
    // 0.5 puts its slider at 50.
    m_pDistance->setValue(float(double(distance) * 100.0 / 20.0));
    m_pCone->setValue(cone * 100.0f);
    m_pAngle->setValue(angle);
    showMetres();
}

// A slider value of 1 reads "0.200 m", the same number that writeStruct stores.
void TweakModuleMiking::showMetres()
{
    m_pMetres->SetLabel(wxString::Format("%.3f m", double(m_pDistance->fValue) * 20.0 / 100.0));
}

// The controls are read and converted before the lock is taken, so it is held just for the
// assignments.
void TweakModuleMiking::writeStruct()
{
    if (!m_pParams)
        return;
    const int position = m_pModel->GetSelection();
    const float distance = float(double(knobReading(*m_pDistance)) * 20.0 / 100.0);
    const float cone = knobReading(*m_pCone) / 100.0f;
    const float angle = knobReading(*m_pAngle);
    qvxTweakLock::Hold hold(m_lock);
    // A list without a selection (a model the list lacks) keeps the pair.
    if (position == 0) {
        // Only the switch changes; the model number stays in the record.
        m_pParams->on = 0;
    } else if (position > 0) {
        m_pParams->model = position - 1;
        m_pParams->on = 1;
    }
    // These three are stored whatever the list shows, even for "None".
    m_pParams->distance = distance;
    m_pParams->coneOffset = cone;
    m_pParams->angle = angle;
}

// The record is written before the modal loop ends, so whoever opened the dialog finds the new
// values when it returns.
void TweakModuleMiking::OnSDoneClick(wxCommandEvent&)
{
    writeStruct();
    EndModal(0);
}

// Skip() lets the normal close handling go on once the values have been stored.
void TweakModuleMiking::OnCloseWindow(wxCloseEvent& event)
{
    writeStruct();
    event.Skip();
}
