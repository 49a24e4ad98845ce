// The Bode comparison dialog: program curves (responses the program's own
// model recorded at its probe points) against probe curves read from a
// circuit simulator's exports, three correcting filters dialled in on
// skinned sliders, the graph, and the filters written out as source text.
// Modal, GUI thread only; its control values are remembered for the rest
// of the process (qvxBodeRemembered) and come back at the next opening.
// The tube-stage page opens it by its class name (qvxBodePresenting).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/intl.h>

#include "devtools/qvxBodeAnalysis.h"
#include "devtools/qvxProbeFile.h"
#include "gui/tweak/qvxBodePresenting.h"

class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;
class qvxGraph;
class qvxSlider;

struct qvxProgramCurve {
    qvxAlignedDoubles values;   // count doubles, 32-byte aligned, owned
    std::string label;          // text in the Reference and Probe 1 choosers
    std::string xUnit;          // unit of the horizontal axis
    float xMaximum = 0.0f;      // upper end of the horizontal axis
};

class qvxMultipleBodePresenter : public wxDialog, public qvxBodePresenting {
public:
    enum : int {
        ID_DIALOG = 10000,
        ID_REFERENCE = 10001,
        ID_PROBE2 = 10002,
        ID_GRAPH = 10003,
        ID_UPDATE = 10004,
        ID_PROBE1 = 10005,
        ID_SMOOTH = 10006,
        ID_FINE_GAIN = 10007,
        ID_TYPE1 = 10008,
        ID_FREQUENCY1 = 10009,
        ID_FINE_DB1 = 10010,
        ID_DISPLAY_MODE = 10011,
        ID_NOTEBOOK = 10012,
        ID_INTEGRATE1 = 10013,
        ID_ONE_SHOT_PAGE = 10014,
        ID_ONE_SHOT_TEXT = 10015,
        ID_COARSE_GAIN = 10016,
        ID_FILTER2_PAGE = 10017,
        ID_FILTER1_PAGE = 10018,
        ID_TYPE2 = 10019,
        ID_FREQUENCY2 = 10020,
        ID_INTEGRATE2 = 10021,
        ID_FINE_DB2 = 10022,
        ID_FILTER3_PAGE = 10023,
        ID_TYPE3 = 10024,
        ID_FREQUENCY3 = 10025,
        ID_INTEGRATE3 = 10026,
        ID_COARSE_DB3 = 10027,
        ID_DYNAMIC_PAGE = 10028,
        ID_DYNAMIC_TEXT = 10029,
        ID_POSITION = 10030,
        ID_ENTER = 10031,
        ID_COARSE_DB1 = 10032,
        ID_COARSE_DB2 = 10033,
        ID_FINE_DB3 = 10034,
        ID_Q = 10035,
    };

    qvxMultipleBodePresenter();
    qvxMultipleBodePresenter(wxWindow* parent, wxWindowID id = ID_DIALOG,
                             const wxString& caption = wxGetTranslation("Bode comparison"),
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                             long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~qvxMultipleBodePresenter() override;

    void Init();
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG,
                const wxString& caption = wxGetTranslation("Bode comparison"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    void createControls();

    // Called before the dialog is shown.
    void addProgramCurve(const double* values, int32_t count, float sampleRate, const std::string& label,
                         const std::string& xUnit, float xMaximum) override;
    void loadProbeFile(const std::string& path) override;
    void runModal() override;

    void updateDisplay();
    void writeFilterCode();
    void writeDynamicCode();
    void releaseProgramCurves();

    void OnCloseWindow(wxCloseEvent& event);
    void OnUpdateDisplay(wxCommandEvent& event);
    void OnDisplayMode(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);

    int32_t m_programLength = 0;                     // values of a program curve; the last added
    float m_sampleRate = 0.0f;                       // of the program curves; the last added
    std::vector<qvxProgramCurve*> m_programCurves;   // owned, in adding order
    std::vector<qvxProbeCurve*> m_probeCurves;       // owned, in loading order
    qvxAlignedDoubles m_work[QVX_BODE_WORK_ARRAYS];  // sized by each display update
    qvxBodeFilters m_filters;                        // filters 1 to 3

    // The controls; null until createControls.
    wxCheckBox* m_pSmooth;
    wxChoice* m_pReference;
    wxChoice* m_pProbe1;
    wxChoice* m_pProbe2;
    wxRadioBox* m_pDisplayMode;
    wxNotebook* m_pNotebook;
    wxChoice* m_pType1;
    qvxSlider* m_pFrequency1;
    wxCheckBox* m_pIntegrate1;
    qvxSlider* m_pCoarseDb1;
    qvxSlider* m_pFineDb1;
    wxStaticText* m_pTotalGain;
    qvxSlider* m_pCoarseGain;
    qvxSlider* m_pFineGain;
    wxChoice* m_pType2;
    qvxSlider* m_pFrequency2;
    wxCheckBox* m_pIntegrate2;
    qvxSlider* m_pCoarseDb2;
    qvxSlider* m_pFineDb2;
    qvxSlider* m_pQ;
    wxChoice* m_pType3;
    qvxSlider* m_pFrequency3;
    wxCheckBox* m_pIntegrate3;
    qvxSlider* m_pCoarseDb3;
    qvxSlider* m_pFineDb3;
    wxTextCtrl* m_pOneShotText;
    wxTextCtrl* m_pDynamicText;
    wxTextCtrl* m_pPosition;
    qvxGraph* m_pGraph;

private:
    void drawCurves(const qvxBodeOutcome& outcome, int32_t mode, bool probe2Valid, const bool integrate[3]);

    wxDECLARE_DYNAMIC_CLASS(qvxMultipleBodePresenter);
    wxDECLARE_EVENT_TABLE();
};
