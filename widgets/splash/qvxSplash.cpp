#include "widgets/splash/qvxSplash.h"

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

qvxSplash* g_pQvxSplash = nullptr;

wxBEGIN_EVENT_TABLE(qvxSplash, wxFrame)
    EVT_PAINT(qvxSplash::OnPaint)
    EVT_ERASE_BACKGROUND(qvxSplash::OnEraseBackground)
    EVT_TIMER(qvxSplash::kTimerId, qvxSplash::OnTimer)
    EVT_ACTIVATE(qvxSplash::OnActivate)
    EVT_LEFT_DOWN(qvxSplash::OnLeftDown)
wxEND_EVENT_TABLE()

qvxSplash::qvxSplash(wxWindow* parent, const wxString& imageFile, int showDelay, int closeDelay)
    : wxFrame(parent, wxID_ANY, "Splash", wxDefaultPosition, wxDefaultSize,
              wxNO_BORDER | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR, "frame"),
      m_pParentWindow(parent), m_showDelay(showDelay), m_timer(this, kTimerId), m_closeDelay(closeDelay)
{
    g_pQvxSplash = this;
    m_textColour = wxColour(0, 0, 0);
    m_pFonts = std::make_unique<qvxFontBunch>(wxString());
    m_pImage = std::make_unique<qvxBitmap>(imageFile, qvxBitmap::kAnyType);
    const bool loaded = m_pImage->isUsable() && m_pImage->getWidth() > 0;
    if (!loaded) {
        g_pQvxSplash = nullptr;
        Destroy();
    } else {
        m_textColour = textColourFor(*m_pImage);
        m_width = m_pImage->getWidth();
        m_height = m_pImage->getHeight();
        m_pBuffer = std::make_unique<qvxBitmap>(m_width, m_height);
        // A new bitmap is fully transparent and drawing through a memory
        // device keeps alpha as it was: the buffer must be opaque once, or
        // the window would show nothing of what is composed in it.
        m_pBuffer->setAlpha(1.0f);
        qvxMemoryDC dc(m_pBuffer.get());
        if (wxFont* font = m_pFonts->getFont(12, false))
            dc.SetFont(*font);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("abcdABCD,.Pp+-Ii", &w, &h);
        m_averageCharWidth = float(w) * 0.0625f;
    }
    SetClientSize(std::max(m_width, 1), std::max(m_height, 1));
    CentreOnScreen(wxBOTH);
    m_stopwatch.Start();
    if (m_timer.Start(100, wxTIMER_CONTINUOUS)) {
        QVX_LOG(QVX_LOG_STATUS, "Started timer");
    } else {
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
        g_pQvxSplash = nullptr;
        Destroy();
    }
    if (loaded) {
        Show();
        Raise();
        repaintNow();
    }
}

qvxSplash::~qvxSplash()
{
    m_timer.Stop();
    // A splash closed early never leaves its parent hidden; a parent that is
    // going itself is not brought back on the screen.
    if (m_showDelay >= 0 && m_pParentWindow && !m_pParentWindow->IsBeingDeleted())
        m_pParentWindow->Show();
    g_pQvxSplash = nullptr;
    QVX_LOG(QVX_LOG_STATUS, "Splash dtor");
}

wxColour qvxSplash::textColourFor(const qvxBitmap& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const int x = std::clamp(w / 2 + 50 + 10 * i, 0, std::max(w - 1, 0));
        const int y = std::clamp(h / 2 + 50 + 10 * i, 0, std::max(h - 1, 0));
        const wxColour c = image.getPixelColour(x, y, 1);
        sum[0] += c.Red();
        sum[1] += c.Green();
        sum[2] += c.Blue();
    }
    const int avg[3] = {sum[0] / 8, sum[1] / 8, sum[2] / 8};
    const int p = (avg[0] + avg[1] + avg[2]) / 3;
    const int lift = p >= 155 ? (255 - p) / 2 : p >= 106 ? 0 : 255 - p / 2;
    return wxColour(std::clamp(avg[0] - p + lift, 0, 255), std::clamp(avg[1] - p + lift, 0, 255),
                    std::clamp(avg[2] - p + lift, 0, 255));
}

int qvxSplash::lineLength(int width, double averageCharWidth)
{
    if (!(averageCharWidth > 0.0))
        return 0;
    const double n = (width * 0.85 - 10.0) / averageCharWidth;
    return n < 1.0 ? 0 : int(std::min(n, 1e6));
}

void qvxSplash::wrapInto(wxArrayString& lines, const wxString& text, int n)
{
    if (n < 1) {
        lines.Add(text);
        return;
    }
    wxString rest = text;
    while (!rest.empty()) {
        wxString piece = rest.length() < size_t(n) + 10 ? rest : rest.Left(size_t(n));
        if (piece.length() < rest.length()) {
            const int blank = piece.Find(' ', true);
            if (blank > 0)
                piece = piece.Left(size_t(blank));
        }
        lines.Add(piece);
        rest = rest.Mid(piece.length());
    }
}

wxString qvxSplash::parseCodes(const wxString& text, int* size, bool* bold)
{
    *bold = text.Contains("(BOLD)");
    *size = 12;
    if (text.Contains("(+1)"))
        *size += 1;
    if (text.Contains("(+2)"))
        *size += 2;
    if (text.Contains("(-1)"))
        *size -= 1;
    if (text.Contains("(-2)"))
        *size -= 2;
    wxString bare = text;
    for (const char* code : {"(BOLD)", "(+1)", "(+2)", "(-1)", "(-2)"})
        bare.Replace(code, "");
    return bare;
}

namespace {

// Cuts text into pieces no wider than room, before the last blank that
// keeps a piece inside, or between characters for a run with no blank.
// The blank at a cut starts the next piece, as in wrapInto.
std::vector<wxString> piecesWithin(const wxString& text, int room, const std::function<int(const wxString&)>& widthOf)
{
    std::vector<wxString> pieces;
    wxString rest = text;
    while (!rest.empty()) {
        if (widthOf(rest) <= room) {
            pieces.push_back(rest);
            break;
        }
        // The longest front that fits, by halving; at least one character.
        size_t lo = 1, hi = rest.length();
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (widthOf(rest.Left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        wxString piece = rest.Left(lo);
        const int blank = piece.Find(' ', true);
        if (blank > 0)
            piece = piece.Left(size_t(blank));
        pieces.push_back(piece);
        rest = rest.Mid(piece.length());
    }
    return pieces;
}

}  // namespace

std::vector<qvxSplash::Placement> qvxSplash::layoutLines(const wxArrayString& lines, int width, int height,
                                                         bool centred, const Measure& measure)
{
    // How far the sizes of all lines may come down before old lines give
    // way, and the smallest size that still reads.
    constexpr int kMostShrink = 3;
    constexpr int kSmallest = 7;
    const int left = 10, right = width - 10, bottom = height - 5, top = textAreaTop(height);
    std::vector<Placement> placed;
    for (int shrink = 0; shrink <= kMostShrink; ++shrink) {
        placed.clear();
        int y = bottom;
        bool all = true;
        for (size_t i = lines.size(); i-- > 0 && all;) {
            int size = 12;
            bool bold = false;
            const wxString bare = parseCodes(lines[i], &size, &bold);
            size = std::max(size - shrink, kSmallest);
            const auto widthOf = [&](const wxString& t) { return measure(t, size, bold).x; };
            const std::vector<wxString> pieces = piecesWithin(bare, right - left, widthOf);
            // A line is drawn whole or not at all: its pieces go bottom up.
            std::vector<Placement> line;
            for (size_t k = pieces.size(); k-- > 0;) {
                const wxSize extent = measure(pieces[k], size, bold);
                y -= extent.y;
                if (y < top) {
                    all = false;
                    break;
                }
                const int x = centred ? width / 2 - extent.x / 2 : right - extent.x;
                line.push_back({pieces[k], size, bold, wxRect(std::max(x, left), y, extent.x, extent.y)});
            }
            if (all)
                placed.insert(placed.end(), line.begin(), line.end());
        }
        if (all)
            break;
    }
    return placed;
}

void qvxSplash::addLine(const wxString& text)
{
    if (m_lines.size() >= kMaxLines)
        m_lines.RemoveAt(0);
    if (m_width < 1)
        m_lines.Add(text);
    else
        wrapInto(m_lines, text, lineLength(m_width, m_averageCharWidth));
    repaintNow();
}

void qvxSplash::replaceLastLine(const wxString& text)
{
    if (!m_lines.empty())
        m_lines.RemoveAt(m_lines.size() - 1);
    m_lines.Add(text);
    repaintNow();
}

void qvxSplash::repaintNow()
{
    if (!IsShown())
        return;
    Raise();
    Refresh(true);
    Update();
}

void qvxSplash::OnPaint(wxPaintEvent&)
{
    wxPaintDC window(this);
    if (!m_pBuffer || !m_pBuffer->isUsable())
        return;
    {
        qvxMemoryDC dc(m_pBuffer.get());
        dc.DrawBitmap(m_pImage->toWxBitmap(), 0, 0, false);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, m_width, m_height);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(m_textColour);
        const Measure measure = [&](const wxString& text, int size, bool bold) {
            if (wxFont* font = m_pFonts->getFont(size, bold))
                dc.SetFont(*font);
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(text, &w, &h);
            return wxSize(w, h);
        };
        for (const Placement& p : layoutLines(m_lines, m_width, m_height, m_centred, measure)) {
            if (wxFont* font = m_pFonts->getFont(p.size, p.bold))
                dc.SetFont(*font);
            dc.DrawText(p.text, p.box.x, p.box.y);
        }
    }
    window.DrawBitmap(m_pBuffer->toWxBitmap(), 0, 0, false);
}

void qvxSplash::OnTimer(wxTimerEvent&)
{
    // A second splash took the pointer and closed: this one is orphaned and
    // from now on only a click closes it.
    if (!g_pQvxSplash) {
        QVX_LOG(QVX_LOG_VERBOSE, "g_pQvxSplash == NULL");
        return;
    }
    if (!questionWaiting())
        Raise();
    const long elapsed = m_stopwatch.Time();
    if (elapsed > m_closeDelay)
        m_expired = true;
    if (m_showDelay >= 0 && elapsed >= m_showDelay) {
        if (m_pParentWindow)
            m_pParentWindow->Show();
        m_showDelay = -1;
    }
    if (m_expired)
        closeNow();
}

void qvxSplash::OnActivate(wxActivateEvent& event)
{
    // Only the splash that is addressed takes the top back. Two splashes
    // that both did would hand the focus to each other for ever, and a
    // program whose event queue never runs dry never reaches the idle time
    // at which closed windows are deleted: it could not even be closed.
    if (!event.GetActive() && g_pQvxSplash == this && IsShown() && !IsBeingDeleted() && !questionWaiting())
        Raise();
    event.Skip();
}

bool qvxSplash::questionWaiting()
{
    // A box or a modal dialog waits for the player's answer: the splash
    // stays below it instead of covering it.
    if (qvxMessageIsShowing())
        return true;
    for (const wxWindow* window : wxTopLevelWindows) {
        const auto* dialog = dynamic_cast<const wxDialog*>(window);
        if (dialog && dialog->IsModal())
            return true;
    }
    return false;
}

void qvxSplash::OnLeftDown(wxMouseEvent&)
{
    if (!m_link.empty())
        wxLaunchDefaultBrowser(m_link);
    closeNow();
}

void qvxSplash::closeNow()
{
    m_timer.Stop();
    g_pQvxSplash = nullptr;
    // Off the screen now: the window itself only goes at the next idle time.
    Hide();
    Destroy();
}

void qvxSplash::closeSplashesOf(wxWindow* parent)
{
    if (!parent)
        return;
    // Closing may take a window out of the list: walk a copy.
    const std::vector<wxWindow*> children(parent->GetChildren().begin(), parent->GetChildren().end());
    for (wxWindow* child : children) {
        auto* splash = dynamic_cast<qvxSplash*>(child);
        if (!splash || splash->IsBeingDeleted())
            continue;
        splash->m_showDelay = -1;
        splash->closeNow();
    }
}
