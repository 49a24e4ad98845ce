// A small resizable dialog holding one skinned graph and nothing else:
// callers draw into its graph themselves, or hand whole curves to
// showAutoGraph, which opens a modal window for them (only while a given
// key and Control are held, unless the key is Return). GUI thread only.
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

    // A label in the graph's first free slot of twelve (dropped when all are
    // used): on scale 0 or 1 it points at (x, y); on scale -1 it is a line
    // of text only.
    void addLabel(float x, float y, const wxString& text, bool redraw, int scale);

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

// Opens a modal window with one or two curves (the second may be null) over
// x from xMinimum to xMaximum and returns when it is closed. Without a
// parent nothing is shown.
void showAutoGraph(wxWindow* parent, const float* first, int32_t count, float xMinimum, float xMaximum, int key,
                   const float* second, float warp, const wxString& firstUnit, const wxString& secondUnit,
                   const wxString& xLabel, const wxString& title);
void showAutoGraph(wxWindow* parent, const double* first, int32_t count, float xMinimum, float xMaximum, int key,
                   const double* second, float warp, const wxString& firstUnit, const wxString& secondUnit,
                   const wxString& xLabel, const wxString& title);
