#include "gui/rack/qvxMessageDialog.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "gui/hooks/qvxProgramEnding.h"
#include "gui/rack/qvxGenericGUI.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/dcclient.h>
#include <wx/thread.h>
#include <wx/tokenzr.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace {

// The text size of the double-size canvas: 14 pixels on the face.
constexpr int kCanvasTextSize = 28;
// Left margin of the text on the canvas beyond twice the icon's width, and
// its first line.
constexpr int kTextLeft = 80;
constexpr int kTextTop = 40;
// Where the icon sits on the face.
constexpr int kIconAt = 20;
// The least width that holds one, two or three captions with a margin.
constexpr int kLeastWidth[] = {0, 100, 200, 300};

std::string formatText(const char* format, va_list args)
{
    if (!format)
        throw std::invalid_argument("no format");
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    if (n < 0) {
        va_end(again);
        throw std::invalid_argument("bad format");
    }
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(n));
    return text;
}

void logResult(int32_t result)
{
    switch (result) {
    case 0:
        QVX_LOG(QVX_LOG_ERROR, "(Return zero. Not possible)");
        break;
    case 2:
        QVX_LOG(QVX_LOG_STATUS, "(User clicks YES)");
        break;
    case 4:
        QVX_LOG(QVX_LOG_STATUS, "(User clicks OK)");
        break;
    case 8:
        QVX_LOG(QVX_LOG_STATUS, "(User clicks NO)");
        break;
    case 16:
        QVX_LOG(QVX_LOG_STATUS, "(User clicks CANCEL)");
        break;
    default:
        break;
    }
}

// The button pressed; the answer that changes nothing when the program is
// ending, before the box shows or while it does (it is then ended without a
// button).
int32_t showBox(qvxGenericGUI* rack, int32_t style, const std::string& text)
{
    if (qvxProgramIsEnding())
        return qvxMessageDefaultAnswer(style);
    qvxMessageDialog dialog(rack, style, text);
    const int32_t result = dialog.ShowModal();
    logResult(result);
    if (qvxProgramIsEnding() && !(result & (QVX_MSG_YES | QVX_MSG_OK | QVX_MSG_NO | QVX_MSG_CANCEL)))
        return qvxMessageDefaultAnswer(style);
    return result;
}

struct Caption {
    const char* label;
    const char* id;
};

// The captions the style asks for, left to right: Yes or Ok, then No or
// Cancel, and Cancel as well when Yes, No and Cancel are all asked for.
std::vector<Caption> captionsOf(int32_t style)
{
    std::vector<Caption> out;
    if (style & QVX_MSG_YES)
        out.push_back({"Yes", "IDS_WXYES"});
    else if (style & QVX_MSG_OK)
        out.push_back({"Ok", "IDS_WXOK"});
    if (style & QVX_MSG_NO)
        out.push_back({"No", "IDS_WXNO"});
    if ((style & QVX_MSG_CANCEL) && (!(style & QVX_MSG_NO) || (style & QVX_MSG_YES)))
        out.push_back({"Cancel", "IDS_WXCANCEL"});
    // A box must close somehow.
    if (out.empty())
        out.push_back({"Ok", "IDS_WXOK"});
    return out;
}

}  // namespace

// ---------------------------------------------------------------- modal windows

void autoModalWindow::set(wxWindow* window, qvxGenericGUI* rack)
{
    m_pWindow = window;
    m_pRack = rack;
    if (m_pRack)
        m_pRack->storeModalWindowOnStack(window);
}

autoModalWindow::~autoModalWindow()
{
    if (m_pRack)
        m_pRack->removeModalWindowOnStack(m_pWindow);
}

// ---------------------------------------------------------------- the box

// clang-format off
wxBEGIN_EVENT_TABLE(qvxMessageDialog, wxDialog)
    EVT_PAINT(qvxMessageDialog::OnPaint)
    EVT_LEFT_DOWN(qvxMessageDialog::OnLeftDown)
    EVT_CHAR_HOOK(qvxMessageDialog::OnCharHook)
    EVT_BUTTON(XRCID("IDS_WXOK"), qvxMessageDialog::OnButton)
    EVT_BUTTON(XRCID("IDS_WXCANCEL"), qvxMessageDialog::OnButton)
    EVT_BUTTON(XRCID("IDS_WXYES"), qvxMessageDialog::OnButton)
    EVT_BUTTON(XRCID("IDS_WXNO"), qvxMessageDialog::OnButton)
wxEND_EVENT_TABLE()
// clang-format on

const char* qvxMessageDialog::iconName(int32_t style)
{
    if (style & QVX_MSG_ICON_ERROR)
        return "mb_error";
    if (style & QVX_MSG_ICON_QUESTION)
        return "mb_question";
    return "mb_exclamation";
}

qvxMessageDialog::qvxMessageDialog(qvxGenericGUI* rack, int32_t style, const std::string& message)
    : m_pRack(rack), m_style(style), m_message(message)
{
    m_autoModal.set(this, rack);
    const std::string folder = qvxDataFolder();
    const qvxBitmap icon(wxString::FromUTF8(folder + "/skins/" + iconName(style) + ".png"), qvxBitmap::kAnyType);
    const qvxBitmap background(wxString::FromUTF8(folder + "/skins/mb_background.jpg"), qvxBitmap::kAnyType);
    const int iconWidth = icon.getWidth();

    const wxString text = wxString::FromUTF8(m_message);
    wxCoord w = 0, h = 0;
    qvxFontBunch fonts{wxString()};
    wxFont* font = fonts.getFont(kCanvasTextSize, false);
    {
        qvxBitmap measure(1, 1);
        qvxMemoryDC dc(&measure);
        if (font)
            dc.SetFont(*font);
        dc.GetMultiLineTextExtent(text, &w, &h);
    }
    const std::vector<Caption> captions = captionsOf(style);
    const int width = std::max(iconWidth + w / 2 + 80, kLeastWidth[std::min<size_t>(captions.size(), 3)]);
    const int height = h / 2 + 70;
    render(width, height, iconWidth, &icon, &background, font);

    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    Create(rack, wxID_ANY, wxString(), wxDefaultPosition, wxSize(width, height), 0, wxDialogNameStr);
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    const int row = height - kCaptionRow;
    const int n = int(captions.size());
    // Centred, each 80 wide, 20 apart: W/2 - 40 for one, W/2 - 90 and + 10
    // for two, W/2 - 140, - 40 and + 60 for three.
    int x = width / 2 - (n * kCaptionWidth + (n - 1) * kCaptionGap) / 2;
    for (const Caption& c : captions) {
        addCaption(c.label, c.id, x, row);
        x += kCaptionWidth + kCaptionGap;
    }
    // White captions are made for the skin's dark background; on the white
    // canvas that stands in for a missing one they would not be seen.
    if (!background.isUsable())
        for (qvxStaticText* caption : m_captions)
            caption->SetForegroundColour(wxColour(0, 0, 0));
    CentreOnParent(wxBOTH);
    Refresh(true);
    Update();
}

qvxMessageDialog::~qvxMessageDialog()
{
    // The captions read m_pFace while they paint: they go first.
    DestroyChildren();
    m_pFace = nullptr;
}

void qvxMessageDialog::render(int width, int height, int iconWidth, const qvxBitmap* icon,
                              const qvxBitmap* background, const wxFont* font)
{
    qvxBitmap canvas(2 * width, 2 * height);
    if (background->isUsable())
        canvas.blit(background, width - background->getWidth() / 2, 2 * height - background->getHeight(), 1.0f);
    else
        canvas.fillColour(wxColour(255, 255, 255), true);
    if (canvas.isUsable()) {
        qvxMemoryDC dc(&canvas);
        if (font)
            dc.SetFont(*font);
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // Empty lines are not drawn but keep their place.
        const wxArrayString lines = wxSplit(wxString::FromUTF8(m_message), '\n', '\0');
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty())
                dc.DrawText(lines[i], 2 * iconWidth + kTextLeft, kTextTop + kCanvasTextSize * int(i));
        dc.release();
    }
    m_pBackground = std::make_shared<qvxBitmap>(width, height);
    m_pFace = m_pBackground.get();
    m_pBackground->shrinkFrom(&canvas);
    // A raised frame of three steps.
    m_pBackground->shadeBevel({0, 0, width, height}, -128);
    m_pBackground->shadeBevel({1, 1, width - 2, height - 2}, -64);
    m_pBackground->shadeBevel({2, 2, width - 4, height - 4}, -32);
    m_pBackground->blit(icon, kIconAt, kIconAt, 1.0f);
}

void qvxMessageDialog::addCaption(const char* label, const char* id, int x, int y)
{
    auto* caption = new qvxStaticText(this, XRCID(id), wxPoint(x, y), wxSize(kCaptionWidth, kCaptionHeight),
                                      wxNO_BORDER, wxDefaultValidator, "control");
    caption->setAdditionalID(id);
    caption->m_ppBackgroundSource = &m_pFace;
    caption->m_hoveringSquare = true;
    caption->m_textOffsetX = 0;
    caption->m_textOffsetY = 4;
    caption->setHSLModifiers("0.0 0.0 0.1");
    caption->SetForegroundColour(wxColour(255, 255, 255));
    caption->setLabel(label);
    m_captions.push_back(caption);
}

void qvxMessageDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_pBackground && m_pBackground->isUsable())
        dc.DrawBitmap(m_pBackground->toWxBitmap(), 0, 0, false);
}

void qvxMessageDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == XRCID("IDS_WXOK"))
        EndModal(QVX_MSG_OK);
    else if (id == XRCID("IDS_WXCANCEL"))
        EndModal(QVX_MSG_CANCEL);
    else if (id == XRCID("IDS_WXYES"))
        EndModal(QVX_MSG_YES);
    else if (id == XRCID("IDS_WXNO"))
        EndModal(QVX_MSG_NO);
}

void qvxMessageDialog::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool confirm = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if ((!confirm && key != WXK_ESCAPE) || m_captions.empty()) {
        event.Skip();
        return;
    }
    int id = m_captions.front()->GetId();
    if (!confirm)
        for (const char* quiet : {"IDS_WXCANCEL", "IDS_WXNO"})
            if (std::any_of(m_captions.begin(), m_captions.end(),
                            [&](const qvxStaticText* c) { return c->GetId() == XRCID(quiet); })) {
                id = XRCID(quiet);
                break;
            }
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, id);
    OnButton(click);
}

// ---------------------------------------------------------------- the rack's message box

void qvxGenericGUI::showPostedBox(int32_t style, const std::string& text)
{
    m_postedBoxes.emplace_back(style, text);
    // One posted box at a time: the next shows when the one open has closed.
    if (m_showingPostedBox)
        return;
    m_showingPostedBox = true;
    // Once the program is ending nobody is there to answer: the boxes left
    // are dropped (they are in the log), not shown one after the other while
    // the end waits below them.
    while (!m_postedBoxes.empty() && !qvxProgramIsEnding()) {
        const auto [nextStyle, nextText] = m_postedBoxes.front();
        m_postedBoxes.pop_front();
        showBox(this, nextStyle, nextText);
    }
    m_postedBoxes.clear();
    m_showingPostedBox = false;
}

int32_t qvxGenericGUI::qvxMessage(qvxGenericGUI* rack, int32_t style, const char* format, ...)
{
    try {
        va_list args;
        va_start(args, format);
        std::string text;
        try {
            text = formatText(format, args);
        } catch (...) {
            va_end(args);
            throw;
        }
        va_end(args);
        if (!(style & (QVX_MSG_ICON_EXCLAMATION | QVX_MSG_ICON_ERROR | QVX_MSG_ICON_QUESTION)))
            style |= QVX_MSG_ICON_INFORMATION;
        QVX_LOG(QVX_LOG_STATUS, "\"%s\"", text.c_str());
        if (!rack)
            return ::qvxMessage(style, "%s", text.c_str());
        if (!wxIsMainThread() || !qvxMessageMayWait() || !rack->GetHandle()) {
            // Nobody waits for the player where a wait could hold up the
            // audio thread: the box shows later on the GUI thread, and the
            // caller goes on with the answer that changes nothing.
            rack->CallAfter([rack, style, text] {
                if (!qvxProgramIsEnding())
                    rack->showPostedBox(style, text);
            });
            return qvxMessageDefaultAnswer(style);
        }
        return showBox(rack, style, text);
    } catch (...) {
        QVX_LOG(QVX_LOG_ERROR, "Exception! Format specifier was: %s", format ? format : "");
        return QVX_MSG_EXCEPTION;
    }
}
