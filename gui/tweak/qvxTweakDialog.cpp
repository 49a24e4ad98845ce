/*
 * Shows a module's circuit as clickable pictures and opens the page behind each one. set creates
 * the window and calls buildBoard, which appends the entries, and onEntryAdded loads one picture
 * per entry, so m_entries and m_icons must stay parallel. The first paint calls compose, which
 * loads the background, places the column entries and draws everything into m_pBoard. Mouse events
 * turn a point into an entry index through hitTest, and that index drives the hover drawing and
 * openEntry. Resetting m_pBoard is how a new composition is requested.
 */
#include "gui/tweak/qvxTweakDialog.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "gui/rack/qvxGenericGUI.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/intl.h>

#include <cstring>

wxIMPLEMENT_DYNAMIC_CLASS(tweakModuleDialog, wxDialog);

wxBEGIN_EVENT_TABLE(tweakModuleDialog, wxDialog)
    EVT_CLOSE(tweakModuleDialog::OnCloseWindow)
    EVT_BUTTON(tweakModuleDialog::kDoneId, tweakModuleDialog::OnSDoneClick)
    EVT_PAINT(tweakModuleDialog::OnPaint)
    EVT_ERASE_BACKGROUND(tweakModuleDialog::OnEraseBackground)
    EVT_LEFT_DOWN(tweakModuleDialog::OnLeftDown)
    EVT_MOTION(tweakModuleDialog::OnMouseMove)
    EVT_LEAVE_WINDOW(tweakModuleDialog::OnLeaveWindow)
wxEND_EVENT_TABLE()

namespace {

// Reads the 32-bit word at the given word index, so index 12 starts at byte 48. The copy through
// memcpy makes no demand on the record's alignment, and a null record reads as 0.
int32_t recordWord(const void* record, int index)
{
    int32_t w = 0;
    if (record)
        std::memcpy(&w, static_cast<const uint8_t*>(record) + 4 * index, 4);
    return w;
}

std::string skinFile(const std::string& name)
{
    return qvxGetDataPath("") + "/skins/" + name;
}

}  // namespace

// The dynamic class macro needs a default constructor. It creates no window, so set has to be
// called before the dialog can be shown.
tweakModuleDialog::tweakModuleDialog() = default;

tweakModuleDialog::tweakModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    set(parent, id, caption, pos, size, style);
}

// Balances the storeModalWindowOnStack call in set. The GUI is called here, so it has to outlive
// the dialog.
tweakModuleDialog::~tweakModuleDialog()
{
    m_pBoard.reset();
    m_icons.clear();
    if (m_pGUI)
        m_pGUI->removeModalWindowOnStack(this);
}

bool tweakModuleDialog::set(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    QVX_SCOPE("tweakModuleDialog::set");
    // A parent that is not a module panel leaves the module and GUI null. The dialog still opens,
    // with the measurement tools and the picture saying that nothing can be edited.
    m_pParentPanel = dynamic_cast<qvxModulePanel*>(parent);
    if (m_pParentPanel) {
        m_pModule = m_pParentPanel->m_pModuleCore;
        m_pGUI = dynamic_cast<qvxGenericGUI*>(m_pParentPanel->getRackGUI());
    }
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    if (m_pGUI)
        m_pGUI->storeModalWindowOnStack(this);
    // Needs the created window as the button's parent, and m_pModule already set so the module can
    // add its entries.
    buildBoard();
    // Fits the window around the board and the button, so the size passed in does not last.
    // Centring comes afterwards because it depends on the final size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void tweakModuleDialog::buildBoard()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top, true);
    m_pBoardRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pBoardRow, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    // An empty spacer that reserves the area OnPaint draws the board into. Its border of 5 is the
    // offset boardOrigin adds, so the two must change together.
    m_pBoardRow->Add(kBoardWidth, kBoardHeight, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, kDoneId, wxGetTranslation("Done"));
    done->SetDefault();
    buttons->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Column 0 holds the input picture, the module's entries start in column 1, and the output
    // picture goes one column past wherever m_column was left. Coordinates of -1, -1 leave the
    // placing to layoutColumns.
    m_column = 0;
    m_topRowX = 10;
    addFrequencyResponse();
    addThdAnalysis();
    addOscilloscope();
    addTransient();
    addImpulseResponse();
    addImage("tweak_input.png", nullptr, -1, -1);
    m_column += 1;
    // The count taken here shows whether the module added anything. A missing module and one that
    // adds no entries both end in the same notice picture.
    const size_t before = m_entries.size();
    if (m_pModule)
        m_pModule->fillTweakDialog(this);
    if (m_entries.size() == before)
        addImage("tweak_none.png", "No editable components...", -1, -1);
    m_column += 1;
    addImage("tweak_output.png", nullptr, -1, -1);
}

// Returns a bitmap of non-zero size in each case, so callers can use its width and height
// unchecked. A file that exists but cannot be decoded is handled like a missing one.
std::unique_ptr<qvxBitmap> tweakModuleDialog::loadPicture(const std::string& name)
{
    const std::string path = skinFile(name);
    if (wxFileExists(wxString::FromUTF8(path))) {
        auto picture = std::make_unique<qvxBitmap>(wxString::FromUTF8(path), long(wxBITMAP_TYPE_ANY));
        if (picture->isUsable() && picture->getWidth() > 0 && picture->getHeight() > 0)
            return picture;
    }
    // A frame of the placeholder's size keeps the entry visible and
    // clickable; once per dialog is enough to tell the skin is short.
    if (!m_loggedMissing) {
        QVX_LOG(QVX_LOG_ERROR, "Tweak picture missing, a placeholder is shown: %s", path.c_str());
        m_loggedMissing = true;
    }
    auto placeholder = std::make_unique<qvxBitmap>(kPlaceholderSize, kPlaceholderSize);
    for (int y = 0; y < kPlaceholderSize; ++y)
        for (int x = 0; x < kPlaceholderSize; ++x) {
            // Draws a two-pixel frame and both diagonals in dark grey on light grey. At a size of
            // 48, pixel (10, 37) is dark because 47 - 37 = 10, while (10, 20) is light.
            const bool edge = x < 2 || y < 2 || x >= kPlaceholderSize - 2 || y >= kPlaceholderSize - 2 || x == y ||
                              x == kPlaceholderSize - 1 - y;
            uint8_t* p = placeholder->pixel(x, y);
            p[0] = p[1] = p[2] = edge ? 40 : 170;
            p[3] = 255;
        }
    return placeholder;
}

// Pushes exactly one picture per entry, which keeps the indices of m_icons and m_entries equal.
void tweakModuleDialog::onEntryAdded(qvxTweakEntry& entry)
{
    std::unique_ptr<qvxBitmap> picture = loadPicture(entry.picture);
    // x is the picture's centre, while m_topRowX is the next free left edge. Two pictures 48 wide
    // are centred at 34 and 87, with a gap of 5 between them.
    if (entry.topRow) {
        entry.x = m_topRowX + picture->getWidth() / 2;
        m_topRowX += picture->getWidth() + 5;
    }
    m_icons.push_back(std::move(picture));
}

// Gives entries without coordinates a place in their column, with the group of columns centred
// across the board. Positions are centres in board pixels.
void tweakModuleDialog::layoutColumns()
{
    const int boardWidth = m_pBoard ? m_pBoard->getWidth() : kBoardWidth;
    const int boardHeight = m_pBoard ? m_pBoard->getHeight() : kBoardHeight;
    // A placed entry no longer has -1, -1, so a second call skips it. That keeps the centres fixed
    // when the board is composed again with a picture of another size.
    auto automatic = [](const qvxTweakEntry& e) { return e.x == -1 && e.y == -1 && e.column >= 0; };
    int columns = 1;
    for (const qvxTweakEntry& e : m_entries)
        if (automatic(e) && e.column + 1 > columns)
            columns = e.column + 1;
    std::vector<int> widths(size_t(columns), 0), counts(size_t(columns), 0);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const qvxTweakEntry& e = m_entries[i];
        if (!automatic(e))
            continue;
        // The widest picture sets the column's width, which relies on m_icons sharing the entry
        // index.
        widths[size_t(e.column)] = std::max(widths[size_t(e.column)], m_icons[i]->getWidth());
        counts[size_t(e.column)] += 1;
    }
    int sum = 0;
    for (int w : widths)
        sum += w;
    // left runs along the column edges, and half a width is added before and after placing. On a
    // board 750 wide, columns of 100 and 60 start at 295 and are centred at 345 and 425.
    int left = boardWidth / 2 - sum / 2;
    for (int c = 0; c < columns; ++c) {
        const int n = counts[size_t(c)];
        if (n == 0)
            continue;
        const int w = widths[size_t(c)];
        left += w / 2;
        int g = 0;
        for (qvxTweakEntry& e : m_entries) {
            if (!automatic(e) || e.column != c)
                continue;
            // Rows are 64 apart and centred on the board's height. On a board 402 high, three
            // entries land at 137, 201 and 265, and two at 169 and 233.
            const float y = float(boardHeight) * 0.5f - float(n - 1) * 0.5f * 64.0f + float(g) * 64.0f;
            e.x = left;
            e.y = int(y);
            ++g;
        }
        left += w / 2;
    }
}

// Does nothing while a board exists, so a changed picture shows only after m_pBoard has been
// reset.
void tweakModuleDialog::compose()
{
    if (m_pBoard)
        return;
    const std::string path = skinFile("circuitboard.jpg");
    m_pBoard = std::make_unique<qvxBitmap>(wxString::FromUTF8(path), long(wxBITMAP_TYPE_ANY));
    if (!m_pBoard->isUsable() || m_pBoard->getWidth() <= 0 || m_pBoard->getHeight() <= 0) {
        QVX_LOG(QVX_LOG_ERROR, "Could not load the circuit board %s; a plain board is drawn", path.c_str());
        m_pBoard = std::make_unique<qvxBitmap>(kBoardWidth, kBoardHeight);
        for (int y = 0; y < kBoardHeight; ++y)
            for (int x = 0; x < kBoardWidth; ++x) {
                uint8_t* p = m_pBoard->pixel(x, y);
                p[0] = 40;
                p[1] = 90;
                p[2] = 40;
                p[3] = 255;
            }
    }
    // Has to follow the loading of the background, whose real size sets the centre, and precede
    // the drawing, which reads the positions.
    layoutColumns();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const wxRect r = entryRect(int(i));
        m_pBoard->blit(m_icons[i].get(), r.x, r.y, 1.0f);
    }
}

const qvxBitmap* tweakModuleDialog::board()
{
    compose();
    return m_pBoard.get();
}

// The row itself was added without a side flag for its border, so only the spacer's border of 5
// separates its position from the board.
wxPoint tweakModuleDialog::boardOrigin() const
{
    const wxPoint row = m_pBoardRow ? m_pBoardRow->GetPosition() : wxPoint(0, 0);
    return row + wxPoint(5, 5);
}

// Turns the stored centre into a top-left corner: a picture 48 wide centred at 34 starts at 10.
// The index is not checked, so callers must pass a valid one.
wxRect tweakModuleDialog::entryRect(int index) const
{
    const qvxTweakEntry& e = m_entries[size_t(index)];
    const qvxBitmap* picture = m_icons[size_t(index)].get();
    const int w = picture->getWidth(), h = picture->getHeight();
    return wxRect(e.x - w / 2, e.y - h / 2, w, h);
}

// Entries placed by layoutColumns have their real positions only once the board has been composed.
// Before that, their rectangles lie around (-1, -1).
int tweakModuleDialog::hitTest(int x, int y) const
{
    const wxPoint origin = boardOrigin();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (entryRect(int(i)).Contains(x - origin.x, y - origin.y))
            return int(i);
    return -1;
}

wxString tweakModuleDialog::hoverText(int index) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return wxString();
    const qvxTweakEntry& e = m_entries[size_t(index)];
    switch (e.kind) {
    case QVX_TWEAK_FREQUENCY_RESPONSE: return "Frequency analysis";
    case QVX_TWEAK_THD_ANALYSIS: return "Harmonic Distortion analysis";
    case QVX_TWEAK_OSCILLOSCOPE: return "Oscilloscope analysis";
    case QVX_TWEAK_TRANSIENT: return "Transient analysis";
    case QVX_TWEAK_FEEDBACK_LOOP: return "Negative feedback loop (NFB)";
    case QVX_TWEAK_IMPULSE_RESPONSE: return "Save as Impulse Response (IR)";
    case QVX_TWEAK_TUBE_STAGE: {
        wxString text = wxString::FromUTF8(e.label) + ": ";
        // The first word of the record indexes the tube table. The range check guards the lookup,
        // and a value outside it leaves the label without a type name.
        const int32_t type = recordWord(e.pData, 0);
        if (type >= 0 && type < qvxcTubeTypes::count)
            text += qvxcTubeTypes::table[type].name;
        if (recordWord(e.pData, 12) == 2006)
            text += " (Disabled)";
        return text;
    }
    default: return wxString::FromUTF8(e.label);
    }
}

void tweakModuleDialog::OnPaint(wxPaintEvent&)
{
    // A paint handler must create this object even if it draws nothing, or the window system may
    // keep asking for a repaint.
    wxPaintDC dc(this);
    compose();
    const wxPoint origin = boardOrigin();
    dc.DrawBitmap(m_pBoard->toWxBitmap(), origin.x, origin.y, false);
    if (m_hover < 0 || size_t(m_hover) >= m_entries.size())
        return;
    const qvxTweakEntry& e = m_entries[size_t(m_hover)];
    const wxRect r = entryRect(m_hover);
    // Plain images get no outline because they open no tool, but their label is still shown below
    // if they have one.
    if (e.kind != QVX_TWEAK_IMAGE) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(127, 100, 90), 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(r.x + origin.x, r.y + origin.y, r.width, r.height);
    }
    const wxString text = hoverText(m_hover);
    if (text.empty())
        return;
    if (wxFont* font = m_fonts.getFont(12, false))
        dc.SetFont(*font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    wxCoord tw = 0, th = 0;
    // Measured after the font is selected, since the box is sized from this extent plus 5 pixels
    // of padding on each side.
    dc.GetTextExtent(text, &tw, &th);
    const int x0 = e.x - tw / 2;
    const int y1 = e.y + r.height / 2 + 16;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(x0, y1 - 5, tw + 10, th + 10);
    dc.DrawText(text, x0 + 5, y1);
}

// Repaints only when the entry changes, because motion events arrive far more often than that. The
// whole board is redrawn, which also removes the previous outline and name.
void tweakModuleDialog::setHover(int index)
{
    if (index == m_hover)
        return;
    m_hover = index;
    Refresh(false);
}

void tweakModuleDialog::OnMouseMove(wxMouseEvent& event)
{
    setHover(hitTest(event.GetX(), event.GetY()));
}

void tweakModuleDialog::OnLeaveWindow(wxMouseEvent&)
{
    m_hover = -1;
    Refresh(false);
}

void tweakModuleDialog::OnLeftDown(wxMouseEvent& event)
{
    // Tests the point again instead of trusting m_hover, which openEntry clears and which may be
    // stale if no motion came before the click.
    setHover(hitTest(event.GetX(), event.GetY()));
    if (m_hover >= 0)
        openEntry(m_hover);
}

void tweakModuleDialog::openEntry(int index)
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return;
    // A copy: the page runs modally, and nothing it does may move the entry.
    const qvxTweakEntry e = m_entries[size_t(index)];
    // The page runs under its own grab, so the board hears of no leave: the
    // entry's outline and name would stay drawn under the page, under the
    // windows it opens and after its Done, wherever the pointer went. They
    // come back with the next motion over an entry.
    setHover(-1);
    // Paints at once. Refresh alone only marks the window, and the page would open before the
    // outline had gone.
    Update();
    qvxOpenTweakPage(this, m_pModule, e, qvxTweakCaption(e), wxID_ANY);
    if (e.kind == QVX_TWEAK_SPEAKERS || e.kind == QVX_TWEAK_MICROPHONE) {
        // The picture shows the count or the model just chosen; the board
        // is composed again around the same centre.
        const std::string name = e.kind == QVX_TWEAK_SPEAKERS ? speakersPicture(e.pData) : microphonePicture(e.pData);
        // The name was read from the record after the page returned, so it reflects the new
        // choice. The copied entry still points to the same record.
        m_entries[size_t(index)].picture = name;
        m_icons[size_t(index)] = loadPicture(name);
        // The old picture is part of the composed bitmap, so the next paint has to start from a
        // fresh background. The entry keeps its centre because layoutColumns skips placed entries.
        m_pBoard.reset();
        Refresh(false);
    }
}
