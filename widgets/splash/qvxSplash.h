// A borderless window on top that shows one picture with lines of text over
// it, newest at the bottom, right-aligned. It times itself: it shows its
// parent after the show delay and closes after the close delay or on a
// click. At most one splash is addressed at a time, through g_pQvxSplash;
// callers test it before writing into it. GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class qvxBitmap;
class qvxFontBunch;

class qvxSplash : public wxFrame {
public:
    static constexpr int kTimerId = 100;
    static constexpr size_t kMaxLines = 32;

    // showDelay -1: never show the parent.
    qvxSplash(wxWindow* parent, const wxString& imageFile, int showDelay, int closeDelay);
    ~qvxSplash() override;

    // Appends the text wrapped to the picture's width and repaints at once.
    void addLine(const wxString& text);
    // Replaces the newest line (or appends) unwrapped and repaints at once.
    void replaceLastLine(const wxString& text);

    void setCentred(bool centred) { m_centred = centred; }
    // Opened in the default browser by a click, before the splash closes.
    void setLink(const wxString& link) { m_link = link; }
    const wxArrayString& getLines() const { return m_lines; }
    const wxColour& getTextColour() const { return m_textColour; }
    float getAverageCharWidth() const { return m_averageCharWidth; }

    // Text colour that reads well over the picture: dark over light, light
    // over dark, from eight samples right below the centre.
    static wxColour textColourFor(const qvxBitmap& image);
    // Characters per line for a picture width (at most 0 when there is no room).
    static int lineLength(int width, double averageCharWidth);
    // Cuts text into pieces of at most about n characters, before a blank.
    static void wrapInto(wxArrayString& lines, const wxString& text, int n);
    // Removes the formatting codes and returns size (12 adjusted) and weight.
    static wxString parseCodes(const wxString& text, int* size, bool* bold);

    // The top third of a picture belongs to its emblem (logo, name, rule):
    // lines are only ever laid out below this row.
    static int textAreaTop(int height) { return height / 3; }
    // Where one line goes: its bare text, the font it is drawn in and the
    // box it covers on the picture.
    struct Placement {
        wxString text;
        int size;
        bool bold;
        wxRect box;
    };
    // Text extent of a bare line in the splash's font of that size and weight.
    using Measure = std::function<wxSize(const wxString& text, int size, bool bold)>;
    // Lays the lines out newest at the bottom, each inside the picture's text
    // area from its measured extent, so that no font can push a line into
    // the emblem or past the edges. A line too wide is wrapped once more to
    // the width it measures; when the lines do not all fit, every line is
    // set a little smaller, and at the smallest sizes the oldest lines are
    // left out. Newest first (a wrapped line's last piece first).
    static std::vector<Placement> layoutLines(const wxArrayString& lines, int width, int height, bool centred,
                                              const Measure& measure);

    // Closes at once every splash whose parent is the window given, without
    // showing that window: for a window that is closing itself.
    static void closeSplashesOf(wxWindow* parent);
    // True while a message box or a modal dialog waits for an answer.
    static bool questionWaiting();

private:
    // Stops the timer, clears g_pQvxSplash, hides and destroys the window.
    void closeNow();
    void repaintNow();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnTimer(wxTimerEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxWindow* m_pParentWindow;                // shown after the show delay
    int m_showDelay;                          // ms; -1 once shown or never
    std::unique_ptr<qvxBitmap> m_pImage;      // the picture
    std::unique_ptr<qvxBitmap> m_pBuffer;     // every paint is composed here
    wxTimer m_timer;                          // 100 ms, repeating
    wxStopWatch m_stopwatch;                  // all delays are measured on it
    std::unique_ptr<qvxFontBunch> m_pFonts;   // default face
    wxArrayString m_lines;                    // oldest first
    wxColour m_textColour;
    bool m_centred = false;
    int m_closeDelay;                         // ms after construction
    bool m_expired = false;
    int m_width = 0, m_height = 0;            // the picture's size; 0 without one
    float m_averageCharWidth = 0.0f;          // of the 12-pixel font
    wxString m_link;

    wxDECLARE_EVENT_TABLE();
};

// The splash constructed last that has not closed, or null.
extern qvxSplash* g_pQvxSplash;
