// A small resizable dialog holding one skinned graph and nothing else:
// callers draw into its graph themselves, or hand whole curves to the
// static show operation, which opens a modal window for them (only while a
// given key and Control are held, unless the key is Return). GUI thread only.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class qvxGraph;

class qvxAutoGraph : public wxDialog {
public:
    static constexpr int RETURN_KEY = 13;

    qvxAutoGraph();
    qvxAutoGraph(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize,
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    bool createWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style);
    void buildControls();

    // Opens a modal window with one or two curves (either may be null) and
    // returns when it is closed. No parent: the active window.
    static void setData(wxWindow* parent, const float* first, int32_t count, float xMinimum, float xMaximum, int key,
                        const float* second, float warp, const wxString& firstUnit, const wxString& secondUnit,
                        const wxString& xLabel, const wxString& title);
    static void setData(wxWindow* parent, const double* first, int32_t count, float xMinimum, float xMaximum,
                        int key, const double* second, float warp, const wxString& firstUnit,
                        const wxString& secondUnit, const wxString& xLabel, const wxString& title);

    // A label in the graph's first free slot of twelve; dropped when all are used.
    void addLabel(float x, float y, const wxString& text, bool redraw, int value);

    void OnClose(wxCloseEvent& event);

    // Called with the window just before it runs modally (tests look at it
    // there and close it); null for none.
    static void (*s_beforeShow)(qvxAutoGraph* window);
    // Whether a key is held; the toolkit's state while null or unless a test replaces it.
    static bool (*s_keyHeld)(int key);

    qvxGraph* m_pGraph = nullptr;   // the graph child; null until the controls are built

private:
    wxDECLARE_DYNAMIC_CLASS(qvxAutoGraph);
    wxDECLARE_EVENT_TABLE();
};
