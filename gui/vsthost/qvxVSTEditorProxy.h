// The window in which the rack shows a hosted VST 2 plug-in: its own editor
// in a native child window of the dialog's client area, idled every 15 ms;
// or, for a plug-in without an editor, one column of sliders, one per
// parameter, each named by the plug-in, setting its parameter and reading
// out the plug-in's text for the value with its unit. Modeless, GUI thread only; it enters itself into the host's
// editor pointer and clears it when it goes.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <vector>

#include "platform/vst2/qvxVst2Abi.h"
#include "engine/vsthost/qvxVSThostGuiSeam.h"

class qvxSlider;
class qvxVSThost;
class wxScrollEvent;

struct qvxVSTParamSlider {
    int iControlId;
    int iParamIndex;
    qvxSlider* pSlider;
    float fValue;
    wxString sDisplay;   // the value as the plug-in shows it (effGetParamDisplay)
    wxString sUnit;      // its unit (effGetParamLabel)
};

class qvxVSTEditorProxy : public wxDialog, public qvxVSThostEditorWindow {
public:
    static constexpr int kIdleTimerId = 100;
    // How often an editor is idled: editors that take their pointer events
    // in their idle call lose a quick drag's moves at a slower pace.
    static constexpr int kIdleMilliseconds = 15;
    // A parameter slider: its width, its height before its images are
    // known, and the text row (name left, read-out right) above its track.
    static constexpr int kSliderWidth = 256;
    static constexpr int kSliderHeight = 28;
    static constexpr int kTextRow = 12;

    qvxVSTEditorProxy(wxWindow* parent, qvxVSThostEditorWindow** hostEditor, AEffect* effect, qvxVSThost* host);
    ~qvxVSTEditorProxy() override;

    // Closes the plug-in's editor (once) and lets go of plug-in and host.
    void unprepareGUI();
    bool Destroy() override;
    bool destroyWindow() override { return Destroy(); }
    void detach() override { unprepareGUI(); }

    void OnClose(wxCloseEvent& event);
    void OnTimerIdle(wxTimerEvent& event);
    void OnSliderScroll(wxScrollEvent& event);

    // The native window handed to the editor (0 in slider mode).
    unsigned long editorWindow() const { return m_editorWindow; }
    wxWindow* clientWindow() const { return m_pClient; }
    const std::vector<qvxVSTParamSlider>& sliders() const { return m_paramSliders; }
    // A display text as a value format that shows it as it is.
    static wxString formatOf(const wxString& display);
    // What a slider reads out: the plug-in's text for the value and its unit.
    static wxString readout(const wxString& display, const wxString& unit);

private:
    qvxVSThostEditorWindow** m_ppHostEditor;
    AEffect* m_pEffect;
    wxTimer* m_pIdleTimer = nullptr;
    bool m_bHasEditor = false;
    std::vector<qvxVSTParamSlider> m_paramSliders;
    wxWindow* m_pClient = nullptr;       // the editor's native parent
    unsigned long m_editorWindow = 0;

    wxDECLARE_EVENT_TABLE();
};
