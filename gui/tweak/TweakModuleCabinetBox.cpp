/*
 * Edits a cabinet's three dimensions in inches while the record holds metres. setStruct converts
 * the record into member copies and hands their addresses to the sliders, so moving a slider does
 * not touch the record. Done reads the sliders, converts back and stores all three values under
 * the lock. A text line under the sliders gives the same dimensions in metres.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/controls/qvxControlReading.h"

#include "base/message/qvxLog.h"
#include "dsp/cabinet/cabinetBox.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleCabinetBox, wxDialog);

// The three slider ids repeat those in createControls; if one is changed in only one place, that
// slider's scroll events no longer arrive.
wxBEGIN_EVENT_TABLE(TweakModuleCabinetBox, wxDialog)
    EVT_CLOSE(TweakModuleCabinetBox::OnCloseWindow)
    EVT_COMMAND_SCROLL(10000, TweakModuleCabinetBox::OnSlider)
    EVT_COMMAND_SCROLL(10001, TweakModuleCabinetBox::OnSlider)
    EVT_COMMAND_SCROLL(10002, TweakModuleCabinetBox::OnSlider)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleCabinetBox::OnSDoneClick)
wxEND_EVENT_TABLE()

namespace {

// 2.56 cm to the inch both ways, so an untouched value comes back unchanged.
float toInches(float metres)
{
    return float(double(metres) * 100.0 / 2.56);
}

float toMetres(float inches)
{
    return float(double(inches) * 2.56 / 100.0);
}

}  // namespace

void TweakModuleCabinetBox::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // The range is given as maximum, then minimum: width and height run from 8 to 40 inches, depth
    // from 4 to 20.
    m_pWidth = qvxTweakSlider(this, 10000, wxSize(200, 16), -1, 1, 1, "Width", 40, 8, "%.2f\"");
    top->Add(m_pWidth, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pHeight = qvxTweakSlider(this, 10001, wxSize(200, 16), -1, 1, 1, "Height", 40, 8, "%.2f\"");
    top->Add(m_pHeight, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pDepth = qvxTweakSlider(this, 10002, wxSize(200, 16), -1, 1, 1, "Depth", 20, 4, "%.2f\"");
    top->Add(m_pDepth, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Holds a blank until setStruct fills it through showMetres.
    m_pMetres = new wxStaticText(this, wxID_STATIC, " ");
    top->Add(m_pMetres, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
    // Makes Enter press Done.
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Call this after createControls, because the sliders are dereferenced. With a null record it
// stops early, and Done then closes the dialog without storing anything.
void TweakModuleCabinetBox::setStruct(cabinetBoxParams* record)
{
    QVX_SCOPE("TweakModuleCabinetBox::setStruct");
    m_pParams = record;
    if (!record)
        return;
    // These have to be members, not locals, because the sliders are given their addresses below.
    m_depth = toInches(qvxTweakQuiet(record->depth));
    m_height = toInches(qvxTweakQuiet(record->height));
    m_width = toInches(qvxTweakQuiet(record->width));
    QVX_LOG(QVX_LOG_VERBOSE, "Cabinet before editing: D %.1f x H %.1f x W %.1f", double(m_depth), double(m_height),
            double(m_width));
    m_pWidth->setValueFrom(&m_width);
    m_pHeight->setValueFrom(&m_height);
    m_pDepth->setValueFrom(&m_depth);
    // Comes last because it reads the values the sliders have just taken over.
    showMetres();
}

void TweakModuleCabinetBox::showMetres()
{
    // The text is built from the sliders, not the record, so it can show sizes that have not been
    // stored yet.
    m_pMetres->SetLabel(wxString::Format("W %.4f m x H %.4f m x D %.4f m", double(toMetres(m_pWidth->fValue)),
                                         double(toMetres(m_pHeight->fValue)), double(toMetres(m_pDepth->fValue))));
}

void TweakModuleCabinetBox::OnSDoneClick(wxCommandEvent&)
{
    QVX_SCOPE("TweakModuleCabinetBox::OnSDoneClick");
    if (m_pParams) {
        // The readings are taken before the lock, which keeps the locked stretch down to three
        // conversions and stores.
        const float depth = knobReading(*m_pDepth);
        const float width = knobReading(*m_pWidth);
        const float height = knobReading(*m_pHeight);
        {
            // One hold covers all three stores, so code taking the same lock cannot see a new
            // depth beside an old width. The inner block ends the hold before the logging and
            // EndModal.
            qvxTweakLock::Hold hold(m_lock);
            m_pParams->depth = toMetres(depth);
            m_pParams->width = toMetres(width);
            m_pParams->height = toMetres(height);
        }
        QVX_LOG(QVX_LOG_VERBOSE, "Cabinet after editing: D %.1f x H %.1f x W %.1f", double(depth), double(height),
                double(width));
    }
    EndModal(0);
}
