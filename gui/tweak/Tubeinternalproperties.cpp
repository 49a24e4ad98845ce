/*
 * Lets the user edit a tube's model constants directly in the caller's record. Construction builds
 * six sliders, a note and a Done button; setStruct then connects them to a record and has to be
 * called after the controls exist. Five sliders are bound to their fields, while the grid-plate
 * capacitance passes through a scroll handler that converts its unit. Done and the close box both
 * just end the modal loop, as there is no pending copy to store or drop.
 */
#include "gui/tweak/Tubeinternalproperties.h"

#include "widgets/controls/qvxControlReading.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "storage/programs/qvxOptions.h"
#include "widgets/controls/qvxSlider.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Creation by class name uses the default constructor, so Create has to follow before the dialog
// has a window or controls.
wxIMPLEMENT_DYNAMIC_CLASS(Tubeinternalproperties, wxDialog);

// Only the capacitance slider needs a scroll handler, because its field holds another unit than
// the slider shows.
wxBEGIN_EVENT_TABLE(Tubeinternalproperties, wxDialog)
    EVT_CLOSE(Tubeinternalproperties::OnCloseWindow)
    EVT_COMMAND_SCROLL(10005, Tubeinternalproperties::OnGridPlateScroll)
    EVT_BUTTON(10030, Tubeinternalproperties::OnDoneClick)
wxEND_EVENT_TABLE()

Tubeinternalproperties::Tubeinternalproperties()
{
    Init();
}

Tubeinternalproperties::Tubeinternalproperties(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool Tubeinternalproperties::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    // The two-step caller can test this result; the full constructor does not pass it on.
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void Tubeinternalproperties::Init()
{
    // Has to run before Create: clearing the pointers afterwards would lose the sliders that
    // setStruct dereferences.
    m_pMuSlider = m_pExSlider = m_pKg1Slider = m_pKpSlider = m_pKvbSlider = m_pGridPlateSlider = nullptr;
}

wxString Tubeinternalproperties::websiteLine()
{
    qvxTextFile* options = qvxOptions::openOptions(false);
    // The text is copied into a string of its own, so it stays valid after the options are closed.
    const std::string site = qvxOptions::readOptionString(options, "website", "");
    qvxOptions::closeOptions(options);
    return wxString::FromUTF8(site.c_str());
}

void Tubeinternalproperties::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The maximum comes before the minimum, so "MU" runs from 2 to 150. Calls add to the sizer in
    // turn, which sets the order from top to bottom.
    auto slider = [&](wxWindowID id, float curve, const char* caption, float maximum, float minimum,
                      const char* format) {
        qvxSlider* s = qvxTweakSlider(this, id, wxSize(200, 24), curve, 0, 1, caption, maximum, minimum, format);
        sizer->Add(s, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
        return s;
    };
    m_pMuSlider = slider(10000, 1, "MU", 150, 2, "%.02f");
    m_pExSlider = slider(10002, 3, "EX", 3, 1, "%.05f");
    m_pKg1Slider = slider(10001, 3, "KG1", 3000, 500, "%.02f");
    m_pKpSlider = slider(10003, 5, "KP", 3000, 20, "%.02f");
    m_pKvbSlider = slider(10004, 3, "KVB", 2000, 10, "%.02f");
    m_pGridPlateSlider = slider(10005, 4, "Grid-Plate capacitance", 10, 0.1f, "%.02f pFarad");

    // Where the user reads about these constants; without an address the note is one line.
    wxString note = wxGetTranslation("For details, please see");
    const wxString site = websiteLine();
    if (!site.empty())
        note += "\n" + site;
    m_pNote = new wxStaticText(this, wxID_STATIC, note);
    sizer->Add(m_pNote, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    sizer->Add(new wxButton(this, kDoneId, wxGetTranslation("Done")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// The record must outlive its use here, since its address is kept and edits go straight into it. A
// null record leaves the sliders as they are and turns OnGridPlateScroll into a no-op.
void Tubeinternalproperties::setStruct(qvxcTubeParams* params)
{
    m_pParams = params;
    if (!params)
        return;
    m_pMuSlider->setValueFrom(&params->mu);
    m_pExSlider->setValueFrom(&params->ex);
    m_pKg1Slider->setValueFrom(&params->kg1);
    m_pKpSlider->setValueFrom(&params->kp);
    m_pKvbSlider->setValueFrom(&params->kvb);
    // Shown in picofarads and not bound: the record keeps its farads until
    // the slider is moved.
    m_pGridPlateSlider->setValue(float(double(qvxTweakChecked(params->gridPlateCap)) / 1e-12));
}

void Tubeinternalproperties::OnGridPlateScroll(wxScrollEvent&)
{
    // The inverse of the scaling in setStruct: a reading of 2.5 is stored as 2.5e-12 farads. The
    // product is formed in double and narrowed once.
    if (m_pParams)
        m_pParams->gridPlateCap = float(double(knobReading(*m_pGridPlateSlider)) * 1e-12);
}

void Tubeinternalproperties::OnDoneClick(wxCommandEvent&)
{
    // Needs a dialog shown with ShowModal, which then returns 0. The same code comes from the
    // close box, so the caller cannot tell the two apart.
    EndModal(0);
}

void Tubeinternalproperties::OnCloseWindow(wxCloseEvent&)
{
    EndModal(0);
}
