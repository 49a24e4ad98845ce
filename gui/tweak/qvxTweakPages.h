// The circuit pages. Each edits one parameter record of a module (and, for
// some, the module's live components) as a modal dialog; its opener
// constructs it, hands it the record with setStruct, shows it and destroys
// it. setModule gives a page the module whose engine lock guards every store
// into a record the module reads and every call into its components; the
// pages take it for that store or call only, never across a modal run.
#pragma once

#include "gui/tweak/qvxTweakSupport.h"

#include <wx/dialog.h>

// The widgets and records are named below by pointer alone, so these declarations are enough here;
// code that reads a record or calls a slider has to include the full header itself.
class wxCheckBox;
class wxChoice;
class wxStaticText;
class qvxSlider;
struct qvxcGenfilterSettings;
struct qvxcSignalIOParams;
struct qvxcPowerSupplyParams;
struct qvxcTransformerParams;
struct qvxcTonestackParams;
struct cabinetBoxParams;
struct mikingParams;
class Xi_qvxcSignalIO;
template <typename T, int Q>
class qvxcGenfilter;

constexpr long QVX_TWEAK_PAGE_STYLE = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
constexpr int QVX_TWEAK_DONE_ID = 10027;

// What every circuit page declares alike: the uncreated page the class
// information makes; the page as its opener makes it, qvxCreatePageDialog
// over the page's createControls (events blocked at the page, the window
// named "dialog", fitted to its sizer, centred); and the holder of the
// engine lock of the module whose record it edits. Each page stays a plain
// wxDialog registered under its own name.
#define QVX_TWEAK_PAGE_CONSTRUCTORS(Page)                                                                      \
    Page() = default;                                                                                          \
    Page(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,     \
         const wxSize& size = wxSize(400, 300), long style = QVX_TWEAK_PAGE_STYLE)                             \
    {                                                                                                          \
        qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { createControls(); });        \
    }                                                                                                          \
    void setModule(Xi_miscCoreAccess* module) { m_lock.setModule(module); }                                   \
    qvxTweakLock m_lock;

// Edits one filter record together with an array of running filters, held either as float or as
// double. The genfilter kinds are not in preparesAgain, so the opener does not prepare the module
// after this page, and a change has to reach the filters while the page is open.
class TweakModuleGenfilter : public wxDialog {
public:
    // The constructor this expands to runs createControls before the opener can call setModule or
    // setStruct. The controls are therefore built while the record pointers below are still null,
    // and values from the record can first be shown in setStruct. The field initialisers have
    // already run by then, so the control pointers that createControls stores are not cleared
    // again.
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleGenfilter)
    void setStruct(qvxcGenfilterSettings* settings, qvxcGenfilter<float, 0>* filters, int32_t count, int32_t flags);
    // The opener picks the overload by the entry's kind and casts untyped pointers to fit. A kind
    // that disagrees with the array's real element type would have the filters used as the wrong
    // class.
    void setStruct(qvxcGenfilterSettings* settings, qvxcGenfilter<double, 1>* filters, int32_t count, int32_t flags);

    // Plain addresses kept from setStruct for the length of the modal run, so the record and the
    // filter array must stay in place until the page has closed.
    qvxcGenfilterSettings* m_pSettings = nullptr;
    qvxcGenfilter<float, 0>* m_pFiltersFloat = nullptr;
    qvxcGenfilter<double, 1>* m_pFiltersDouble = nullptr;
    // Length of whichever filter array was handed over; the opener takes it from the entry's
    // count.
    int32_t m_filterCount = 0;
    int32_t m_flags = 0;
    wxChoice* m_pTypeChoice = nullptr;
    wxStaticText* m_pTypeMark = nullptr;
    qvxSlider* m_pFrequency = nullptr;
    wxStaticText* m_pFrequencyMark = nullptr;
    qvxSlider* m_pBandGain = nullptr;
    wxStaticText* m_pBandGainMark = nullptr;
    qvxSlider* m_pQ = nullptr;
    wxStaticText* m_pQMark = nullptr;
    qvxSlider* m_pOverallGain = nullptr;
    wxStaticText* m_pOverallGainMark = nullptr;
    wxStaticText* m_pNote = nullptr;

private:
    // Skipping hands the close on to wxDialog's own handler, which dismisses the dialog. Without
    // it the event would count as handled and the close box would do nothing.
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    // Ends the run and stores nothing, so whatever is to be kept must already be in the record
    // when the button is pressed.
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void createControls();
    void fill();
    void markThroughController(wxStaticText* mark);
    // Each filter of the array gets the operation with the record's value.
    template <typename Op>
    void push(float value, Op op);
    void OnFrequencyScroll(wxScrollEvent&);
    void OnBandGainScroll(wxScrollEvent&);
    void OnQScroll(wxScrollEvent&);
    void OnOverallGainScroll(wxScrollEvent&);
    void OnTypeChoice(wxCommandEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleGenfilter);
    wxDECLARE_EVENT_TABLE();
};

// The sliders are bound to inch copies held in the page, not to the record, so dragging one does
// not by itself change a value the module reads. Its kind is in preparesAgain, so the opener
// prepares the module once the page has closed.
class TweakModuleCabinetBox : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleCabinetBox)
    void setStruct(cabinetBoxParams* record);

    cabinetBoxParams* m_pParams = nullptr;
    float m_depth = 0, m_height = 0, m_width = 0;   // inches, the sliders' bound values
    qvxSlider* m_pWidth = nullptr;
    qvxSlider* m_pHeight = nullptr;
    qvxSlider* m_pDepth = nullptr;
    wxStaticText* m_pMetres = nullptr;

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void createControls();
    void showMetres();
    void OnSlider(wxScrollEvent&) { showMetres(); }
    void OnSDoneClick(wxCommandEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleCabinetBox);
    wxDECLARE_EVENT_TABLE();
};

// One entry gives this page two separate targets: the cabinet record from pData and the speaker
// type, a lone integer, from pData2. Both have to outlive the modal run.
class TweakModuleSpeakers : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleSpeakers)
    void setStruct(cabinetBoxParams* cabinet, int32_t* speakerType);
    void writeStruct();

    cabinetBoxParams* m_pCabinet = nullptr;
    int32_t* m_pSpeakerType = nullptr;
    wxChoice* m_pType = nullptr;
    wxChoice* m_pCount = nullptr;

private:
    void createControls();
    void OnSDoneClick(wxCommandEvent&);
    // Has a body of its own, unlike the close handlers here that merely skip the event. A change
    // to how the page ends must look at this path as well as at the done button.
    void OnCloseWindow(wxCloseEvent& event);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleSpeakers);
    wxDECLARE_EVENT_TABLE();
};

// Edits a microphone record through one choice and three sliders. As with the speakers page, the
// done button and the close box each have a handler with its own body, and the opener prepares the
// module afterwards.
class TweakModuleMiking : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleMiking)
    void setStruct(mikingParams* record);
    void writeStruct();

    mikingParams* m_pParams = nullptr;
    wxChoice* m_pModel = nullptr;
    qvxSlider* m_pDistance = nullptr;
    qvxSlider* m_pCone = nullptr;
    qvxSlider* m_pAngle = nullptr;
    wxStaticText* m_pMetres = nullptr;

private:
    void createControls();
    void showMetres();
    void OnSlider(wxScrollEvent&) { showMetres(); }
    void OnSDoneClick(wxCommandEvent&);
    void OnCloseWindow(wxCloseEvent& event);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleMiking);
    wxDECLARE_EVENT_TABLE();
};

// Edits the supply record through a template choice and four sliders; the module takes the result
// up when the opener prepares it after the run.
class TweakModulePowerSupply : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModulePowerSupply)
    void setStruct(qvxcPowerSupplyParams* record);

    qvxcPowerSupplyParams* m_pParams = nullptr;
    wxChoice* m_pTemplateChoice = nullptr;
    qvxSlider* m_pDrain = nullptr;
    qvxSlider* m_pChargeSpeed = nullptr;
    qvxSlider* m_pFilterTap = nullptr;
    qvxSlider* m_pInfluence = nullptr;

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void createControls();
    void OnTemplateChoice(wxCommandEvent&);
    // Nothing has to follow a moving slider here, because the module does not take the record up
    // before it is prepared again.
    void OnSlider(wxScrollEvent&) {}
    wxDECLARE_DYNAMIC_CLASS(TweakModulePowerSupply);
    wxDECLARE_EVENT_TABLE();
};

// Of the five sliders, the matching one has a scroll handler that does something: it refreshes the
// text read-out. The other four share the empty OnSlider, as they have no text to keep in step.
class TweakModuleTransformer : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleTransformer)
    void setStruct(qvxcTransformerParams* record);
    void updateMatchingReadout();
    // The name of a matching value.
    static const char* matchingName(float v);

    qvxcTransformerParams* m_pParams = nullptr;
    qvxSlider* m_pMatching = nullptr;
    qvxSlider* m_pPrimaryHighPass = nullptr;
    qvxSlider* m_pSecondaryLowPass = nullptr;
    qvxSlider* m_pDirectContribution = nullptr;
    qvxSlider* m_pFluxLeakage = nullptr;
    wxStaticText* m_pLevel = nullptr;

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void createControls();
    void OnMatchingScroll(wxScrollEvent&) { updateMatchingReadout(); }
    void OnSlider(wxScrollEvent&) {}
    wxDECLARE_DYNAMIC_CLASS(TweakModuleTransformer);
    wxDECLARE_EVENT_TABLE();
};

// Edits one level in decibels beside two arrays of running gains. It does without the shared
// constructor macro because that one centres the window, so the lock and setModule are written out
// by hand and must be kept in step with the macro.
class TweakModuleDB : public wxDialog {
public:
    // The level page is not centred: it opens where the toolkit places it.
    TweakModuleDB() = default;
    TweakModuleDB(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxSize(400, 300), long style = QVX_TWEAK_PAGE_STYLE);
    void setModule(Xi_miscCoreAccess* module) { m_lock.setModule(module); }
    qvxTweakLock m_lock;
    void setStruct(float* levelDb, float* gains, float* inverseGains, int32_t count);
    // The level stays a float in both overloads; only the two gain arrays change their type.
    void setStruct(float* levelDb, double* gains, double* inverseGains, int32_t count);

    float* m_pLevelDb = nullptr;
    float* m_pGainsFloat = nullptr;
    float* m_pInverseGainsFloat = nullptr;
    double* m_pGainsDouble = nullptr;
    double* m_pInverseGainsDouble = nullptr;
    // A single count is handed over for the gains and the inverse gains, so both arrays must have
    // that length.
    int32_t m_gainCount = 0;
    qvxSlider* m_pLevel = nullptr;
    wxStaticText* m_pGain = nullptr;

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void createControls();
    void showGain();
    void OnLevelScroll(wxScrollEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleDB);
    wxDECLARE_EVENT_TABLE();
};

// One float is edited through two controls, a coefficient slider and an inversion box. Both
// handlers go through applyToRecord, so there is one place where the two settings are turned into
// the stored number.
class TweakModuleNFB : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleNFB)
    void setStruct(float* feedback);
    void applyToRecord();

    float* m_pFeedback = nullptr;
    qvxSlider* m_pCoefficient = nullptr;
    wxCheckBox* m_pInverted = nullptr;
    wxStaticText* m_pSigned = nullptr;

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void createControls();
    void showSigned();
    void OnCoefficientScroll(wxScrollEvent&) { applyToRecord(); }
    void OnInvertedClick(wxCommandEvent&) { applyToRecord(); }
    void OnSDoneClick(wxCommandEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleNFB);
    wxDECLARE_EVENT_TABLE();
};

// Edits the nominal level and six filters of a signal stage, and holds the live stage next to its
// record. The opener still prepares the module when the page has closed, as the kind is in
// preparesAgain.
class TweakModuleSignalIO : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleSignalIO)
    void setStruct(qvxcSignalIOParams* record, Xi_qvxcSignalIO* io);

    // The controls of one filter strip. They are child windows, which the toolkit destroys with
    // their parent, so this struct frees nothing.
    struct Filter {
        wxCheckBox* enable = nullptr;
        wxChoice* type = nullptr;
        qvxSlider* bandGain = nullptr;
        qvxSlider* frequency = nullptr;
        qvxSlider* q = nullptr;
    };
    qvxcSignalIOParams* m_pParams = nullptr;
    Xi_qvxcSignalIO* m_pSignalIO = nullptr;
    qvxSlider* m_pNominalLevel = nullptr;
    // One entry per filter strip, with valid indices 0 to 5; an index handed to createFilter must
    // stay in that range.
    Filter m_filters[6];

private:
    void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    void OnSDoneClick(wxCommandEvent&) { EndModal(0); }
    void createControls();
    wxSizer* createFilter(wxWindow* parent, int k);
    void apply();
    void OnNominalLevelUpdated(wxScrollEvent&) { apply(); }
    // Calls setStruct again with the pointers the page already holds. setStruct must therefore
    // bear repeated calls during a slider drag, with the controls already filled, and not just the
    // opener's first call.
    void OnFilterSliderUpdated(wxScrollEvent&) { setStruct(m_pParams, m_pSignalIO); }
    void OnEnableClick(wxCommandEvent&);
    void OnTypeSelected(wxCommandEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleSignalIO);
    wxDECLARE_EVENT_TABLE();
};

// Edits a tone stack record through a single model choice. Its kind is in preparesAgain, so the
// chosen model is taken up after the page has closed.
class TweakModuleTonestack : public wxDialog {
public:
    QVX_TWEAK_PAGE_CONSTRUCTORS(TweakModuleTonestack)
    void setStruct(qvxcTonestackParams* record);
    bool storeModel();

    qvxcTonestackParams* m_pParams = nullptr;
    wxStaticText* m_pTitle = nullptr;
    wxChoice* m_pModelChoice = nullptr;

private:
    void createControls();
    void OnSDoneClick(wxCommandEvent&);
    void OnCloseWindow(wxCloseEvent& event);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleTonestack);
    wxDECLARE_EVENT_TABLE();
};
