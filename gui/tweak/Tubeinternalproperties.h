// The tube's internal properties, opened from the tube-stage page: the five
// constants of the plate-current model and the grid-plate capacitance, edited
// in the page's record in place (no copy, no cancel). The stage takes them
// when it is prepared next. GUI thread only.
#pragma once

#include <wx/dialog.h>

class qvxSlider;
struct qvxcTubeParams;

class Tubeinternalproperties : public wxDialog {
public:
    Tubeinternalproperties();
    Tubeinternalproperties(wxWindow* parent, wxWindowID id, const wxString& caption,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Binds the five model sliders to their fields and shows the
    // capacitance in picofarads; call before showing.
    void setStruct(qvxcTubeParams* params);

    // The second line of the dialog's note: the "website" option, empty
    // when it has none.
    static wxString websiteLine();

    static constexpr int kDoneId = 10030;

    qvxcTubeParams* m_pParams = nullptr;   // the page's record; not owned
    qvxSlider* m_pMuSlider = nullptr;
    qvxSlider* m_pExSlider = nullptr;
    qvxSlider* m_pKg1Slider = nullptr;
    qvxSlider* m_pKpSlider = nullptr;
    qvxSlider* m_pKvbSlider = nullptr;
    qvxSlider* m_pGridPlateSlider = nullptr;   // picofarads; the record holds farads
    wxWindow* m_pNote = nullptr;               // the static text under the sliders

    void OnGridPlateScroll(wxScrollEvent& event);
    void OnDoneClick(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

private:
    void Init();
    void CreateControls();

    wxDECLARE_DYNAMIC_CLASS(Tubeinternalproperties);
    wxDECLARE_EVENT_TABLE();
};
