/*
 * Draws one selected entry and turns presses on it into selection changes. The items and
 * m_selection, an index into them, are the shared state: selecting from code changes and redraws
 * them, while the stepper, the popup list, the file selector and the text dialog also post an
 * event to the parent. A choice in the popup takes a longer path: the popup stores
 * m_pendingSelection and queues a menu event, that event starts m_timer, and the timer applies and
 * reports the choice. The hit tests rely on sizes stored by loadBitmaps and by the first
 * composition.
 */
#include "widgets/controls/qvxDropDown.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxDropDownEditable.h"
#include "widgets/controls/qvxDropDownExpanded2.h"
#include "storage/fileselector/qvxFileSelectorInterface.h"
#include "base/message/qvxLog.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(qvxDropDown, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxDropDownXmlHandler, wxXmlResourceHandler);

// The menu id is the one the popup queues in chooseHoverRow; the timer id must match the one given
// to SetOwner in resetDropDown.
wxBEGIN_EVENT_TABLE(qvxDropDown, qvxControl)
    EVT_MENU(XRCID("IDS_SELECTED_ITEM"), qvxDropDown::OnSelectedItem)
    EVT_TIMER(qvxDropDown::kTimerId, qvxDropDown::OnTimerSelectedItem)
wxEND_EVENT_TABLE()

qvxDropDown::qvxDropDown()
{
    resetDropDown();
}

qvxDropDown::qvxDropDown(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER | wxWANTS_CHARS, validator, name)
{
    resetDropDown();
}

qvxDropDown::~qvxDropDown()
{
    m_timer.Stop();
    // An open popup keeps m_pOwner pointing here and reads it while drawing and choosing, so it is
    // told before this control goes away.
    if (m_pList)
        m_pList->detach();
}

void qvxDropDown::resetDropDown()
{
    m_captureMouse = false;
    m_useBackgroundRelief = true;
    m_reliefSaturation = 1.0f;
    m_reliefContrast = 0.5f;
    m_timer.SetOwner(this, kTimerId);
}

// --- items ------------------------------------------------------------------------

int qvxDropDown::addItem(const wxString& text, int data, bool select)
{
    return addItem(text, wxString(), data, select);
}

// Returns the item's id, which is not its index: after three additions (ids 0, 1, 2) and a
// clear(), the next item gets id 3 at index 0. Without select nothing is redrawn here.
int qvxDropDown::addItem(const wxString& text, const wxString& extraText, int data, bool select)
{
    m_items.push_back({m_nextId, text, data, extraText});
    if (select) {
        setSelection(int(m_items.size()) - 1, false);
        refresh(true);
    }
    return m_nextId++;
}

// m_nextId keeps counting and m_freeText is kept, so a text given earlier to setText can show
// again once no item is selected.
bool qvxDropDown::clear()
{
    m_items.clear();
    setSelection(-1, false);
    refresh(false);
    return true;
}

// 0 also stands for "nothing selected", so a caller that uses 0 as an item's number cannot tell
// the two apart here.
int qvxDropDown::getSelectionData() const
{
    return m_selection >= 0 && m_selection < int(m_items.size()) ? m_items[size_t(m_selection)].m_data : 0;
}

wxString qvxDropDown::getSelectionText() const
{
    return m_selection >= 0 && m_selection < int(m_items.size()) ? m_items[size_t(m_selection)].m_text : wxString();
}

wxString qvxDropDown::getSelectionExtra() const
{
    return m_selection >= 0 && m_selection < int(m_items.size()) ? m_items[size_t(m_selection)].m_extraText
                                                                  : wxString();
}

bool qvxDropDown::setText(const wxString& text)
{
    // The selection has to go first: the composition prefers a selected item's text and shows
    // m_freeText only without one.
    m_selection = -1;
    m_freeText = text;
    refresh(true);
    return true;
}

// The lowest matching index wins, so among items with equal text or data the one added first is
// selected.
int qvxDropDown::findItem(const std::function<bool(const qvxDropDownItem&)>& match) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (match(m_items[i]))
            return int(i);
    return -1;
}

// The old selection and free text are dropped before the index is looked at, so a search that
// finds nothing leaves the control without a selection and returns false. No event is posted.
bool qvxDropDown::selectIndex(int index)
{
    m_selection = -1;
    m_freeText.clear();
    if (index >= 0)
        setSelection(index, false);
    refresh(true);
    return m_selection >= 0;
}

bool qvxDropDown::selectById(int id)
{
    return selectIndex(findItem([id](const qvxDropDownItem& i) { return i.m_id == id; }));
}

bool qvxDropDown::selectByText(const wxString& text)
{
    return selectIndex(findItem([&](const qvxDropDownItem& i) { return i.m_text == text; }));
}

bool qvxDropDown::selectByData(int data)
{
    return selectIndex(findItem([data](const qvxDropDownItem& i) { return i.m_data == data; }));
}

bool qvxDropDown::selectByFile(const wxString& path)
{
    // Stored paths may use either separator; the exact name wins over one
    // that differs only in case.
    auto slashes = [](wxString p) {
        p.Replace("\\", "/");
        return p;
    };
    const wxString wanted = slashes(path);
    int index = findItem([&](const qvxDropDownItem& i) { return slashes(i.m_extraText) == wanted; });
    if (index < 0)
        index = findItem([&](const qvxDropDownItem& i) { return slashes(i.m_extraText).CmpNoCase(wanted) == 0; });
    return selectIndex(index);
}

// The closing separator is part of m_folder because getSelectedFile cuts by its length: "/ir"
// becomes "/ir/", 4 characters, and "/ir/a/b.wav" then yields "a/b.wav". An empty folder stays
// empty and so keeps folder mode off.
void qvxDropDown::setFolder(const wxString& folder)
{
    m_folder = folder;
    if (!m_folder.empty() && m_folder.Last() != '\\' && m_folder.Last() != '/')
        m_folder += wxFileName::GetPathSeparator();
}

// The relative form drops as many leading characters as m_folder has without comparing them, so it
// is meaningful for a file chosen below the current folder.
wxString qvxDropDown::getSelectedFile(bool relative) const
{
    return relative ? m_selectedFile.Mid(m_folder.length()) : m_selectedFile;
}

void qvxDropDown::setEditable(bool on)
{
    m_editable = on;
    refresh(false);
}

void qvxDropDown::setExtra(bool on)
{
    m_extra = on;
    refresh(false);
}

// Stores the index and picks the tool tip, nothing more: redrawing and posting are left to the
// caller. With items present, index must be negative or name an existing item, as it is used
// unchecked for the tip. Stepping gives an empty tip.
void qvxDropDown::setSelection(int index, bool stepping)
{
    m_selection = index;
    if (stepping)
        setToolTip(wxString(), false);
    else if (m_items.empty())
        setToolTip("No items", false);
    else if (index < 0)
        setToolTip("Available items", false);
    else
        setToolTip(m_items[size_t(index)].m_text, false);
}

// The event is queued, not handled here, so the parent's handler runs after the calling method has
// finished changing the control. Without a parent nothing is sent.
void qvxDropDown::post(wxEventType type)
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent event(type, GetId());
        parent->GetEventHandler()->AddPendingEvent(event);
    }
}

// --- the list's choice ----------------------------------------------------------------

void qvxDropDown::OnSelectedItem(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "User selected item %d from the list", m_pendingSelection);
    destroyTipWindow();
    // Restarting the delay merges quick choices: a second one within 100 ms has already replaced
    // m_pendingSelection, and only that one is reported.
    m_timer.Stop();
    m_timer.StartOnce(kChoiceDelay);
}

void qvxDropDown::OnTimerSelectedItem(wxTimerEvent&)
{
    applyPendingSelection();
}

void qvxDropDown::applyPendingSelection()
{
    QVX_SCOPE("qvxDropDown::OnTimerSelectedItem");
    // The owner may have refilled the list since the popup copied it: a
    // choice that no longer names an item is dropped.
    if (m_pendingSelection < 0 || m_pendingSelection >= int(m_items.size()))
        return;
    setSelection(m_pendingSelection, false);
    refresh(true);
    post(wxEVT_COMMAND_COMBOBOX_SELECTED);
}

// --- editing -----------------------------------------------------------------------------

void qvxDropDown::editSelectedItem()
{
    // The mouse handlers call this without checking, so a control that is not editable or has no
    // selection is turned away here.
    if (m_selection < 0 || m_selection >= int(m_items.size()) || !m_editable)
        return;
    destroyTipWindow();
    wxString& text = m_items[size_t(m_selection)].m_text;
    // The dialog writes straight into the item, so a copy is needed to tell a real change from a
    // cancelled or unchanged edit, which posts nothing.
    const wxString before = text;
    {
        qvxDropDownEditable dialog(this, &text);
        dialog.ShowModal();
    }
    refresh(true);
    if (text != before)
        post(wxEVT_COMMAND_TEXT_UPDATED);
}

// --- mouse ---------------------------------------------------------------------------

bool qvxDropDown::inEditZone(int x, int y) const
{
    // The three zones share one layout, with the bounds themselves excluded. For an editable
    // control 200 wide and 24 high the value box takes 24, so x from 25 to 167 edits, 169 to 183
    // is the list button and 185 to 199 the stepper.
    return x > m_valueBoxWidth && x < m_controlWidth - 32 && y > 0 && y < m_controlHeight;
}

bool qvxDropDown::onListButton(int x) const
{
    return x > m_controlWidth - 32 && x < m_controlWidth - 16;
}

bool qvxDropDown::onStepper(int x) const
{
    return x > m_controlWidth - 16 && x < m_controlWidth;
}

void qvxDropDown::OnLDownControl(wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY();
    if (inEditZone(x, y)) {
        editSelectedItem();
        return;
    }
    if (onListButton(x)) {
        // A press only marks the button; the list opens on release. With no items the mark is not
        // set, so the release opens nothing.
        if (!m_items.empty()) {
            m_listPressed = true;
            refresh(true);
            startRepeatTimer(250);
        } else {
            startRepeatTimer(25);
        }
        return;
    }
    if (onStepper(x)) {
        const bool next = y > m_controlHeight / 2;
        // There is no wrapping round. With three items and index 2 selected, next gives 3 and is
        // refused; without a selection (-1) next gives 0 and is accepted, while previous gives -2
        // and is refused.
        const int candidate = next ? m_selection + 1 : m_selection - 1;
        if (next ? candidate < int(m_items.size()) : candidate >= 0) {
            (next ? m_nextPressed : m_previousPressed) = true;
            setSelection(candidate, true);
            destroyTipWindow();
            refresh(true);
            post(wxEVT_COMMAND_COMBOBOX_SELECTED);
            startRepeatTimer(250);
        } else {
            startRepeatTimer(25);
        }
        return;
    }
    refresh(true);
}

void qvxDropDown::OnLUpControl(wxMouseEvent&)
{
    // Remembered before the three flags are cleared, since the redraw must already show raised
    // buttons while the code below still needs to know what was pressed.
    const bool listPressed = m_listPressed;
    m_listPressed = m_previousPressed = m_nextPressed = false;
    refresh(true);
    if (!listPressed)
        return;
    QVX_SCOPE("qvxDropDown::OnLUpControl");
    destroyTipWindow();
    if (m_pList) {
        m_pList->Destroy();
        m_pList = nullptr;
    }
    if (m_folder.empty()) {
        m_pList = new qvxDropDownExpanded2;
        // attach creates the window, copies the items and sets the position, so it has to come
        // before Show. The list ends its own life through Destroy, which also clears m_pList.
        m_pList->attach(this);
        m_pList->Show(true);
        m_pList->SetFocus();
        return;
    }
    openFileSelector();
}

void qvxDropDown::openFileSelector()
{
    auto selector = qvxMakeFileSelector(nullptr, std::string(wxGetTranslation("File Selector").utf8_str()));
    const std::string folder(m_folder.utf8_str());
    selector->showOpen(folder, folder, {"wav", "ewav"}, "Please pick Impulse Response");
    selector->ShowModal();
    const wxString chosen = wxString::FromUTF8(selector->getPath().c_str());
    // The result of ShowModal is not looked at: an empty path is what counts as no choice, and it
    // leaves the control unchanged.
    if (chosen.empty())
        return;
    m_selectorFile = wxFileName(chosen).GetFullName();
    // Set before the search, because getSelectedFile reads it. A file that is not among the items
    // leaves no selection, yet the event is still posted and receivers can get the path from
    // getSelectedFile.
    m_selectedFile = chosen;
    selectByFile(getSelectedFile(true));
    destroyTipWindow();
    post(wxEVT_COMMAND_COMBOBOX_SELECTED);
    startRepeatTimer(250);
}

void qvxDropDown::OnMotionControl(wxMouseEvent& event)
{
    const int x = event.GetX(), y = event.GetY();
    const int h = m_controlHeight;
    // Stays empty when nothing is selected, and over the value box of an editable control;
    // setToolTip below then replaces the earlier tip with an empty one.
    wxString tip;
    wxStockCursor cursor = wxCURSOR_ARROW;
    const bool selected = m_selection >= 0 && m_selection < int(m_items.size());
    if (onListButton(x))
        tip = "All items...";
    else if (onStepper(x))
        tip = y < h / 2 ? "Previous" : "Next";
    else if (m_editable && selected && y > 0 && y < h && inEditZone(x, y)) {
        tip = m_items[size_t(m_selection)].m_text;
        cursor = wxCURSOR_IBEAM;
    } else if (!m_editable && selected)
        tip = m_items[size_t(m_selection)].m_text;
    setToolTip(tip, false);
    SetCursor(wxCursor(cursor));
}

void qvxDropDown::OnDoubleClickControl(wxMouseEvent& event)
{
    if (inEditZone(event.GetX(), event.GetY())) {
        editSelectedItem();
        return;
    }
    // The toolkit reports the second of two quick presses as a double click
    // alone, without its press: on the stepper it is one more press (its
    // release follows), or quick clicks, and those queued while a program
    // loads, would move by fewer steps than they are.
    if (onStepper(event.GetX()))
        OnLDown(event);
}

// --- images and drawing -----------------------------------------------------------------

bool qvxDropDown::loadBitmaps()
{
    // A loaded overlay marks the images as present; false means nothing was read this time.
    if (m_pOverlay)
        return false;
    const wxSize size = GetSize();
    m_controlWidth = size.x;
    m_controlHeight = size.y;
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str()) + "/" + BITMAP_PATH + "/";
    const wxString overlay = base + wxString::Format("graph_overlay_%d.png", Type);
    // The size test guards Rescale, which needs a width and height above zero.
    if (wxFileName::FileExists(overlay) && size.x > 0 && size.y > 0) {
        const qvxBitmap loaded(overlay, qvxBitmap::kAnyType);
        if (loaded.isUsable() && loaded.getWidth() > 0) {
            wxImage image = loaded.toImage();
            image.Rescale(size.x, size.y, wxIMAGE_QUALITY_BILINEAR);
            m_pOverlay = std::make_unique<qvxBitmap>(image);
        }
    }
    // A missing or unusable file leaves the pointer as it was. Each image is therefore optional,
    // and the drawing and applyHSLModifiers test for null.
    auto load = [&](const wxString& name, std::unique_ptr<qvxBitmap>* into) {
        const wxString path = base + name;
        if (!wxFileName::FileExists(path))
            return;
        auto image = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        if (image->isUsable() && image->getWidth() > 0)
            *into = std::move(image);
    };
    load(wxString::Format("graph_icon_%d.png", Type), &m_pIcon);
    load(wxString::Format("graph_icon_%db.png", Type), &m_pIconPrevious);
    load(wxString::Format("graph_icon_%dc.png", Type), &m_pIconNext);
    return true;
}

void qvxDropDown::applyHSLModifiers()
{
    for (auto* image : {&m_pIcon, &m_pIconPrevious, &m_pIconNext, &m_pOverlay})
        if (*image)
            (*image)->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
}

// Tries the whole text, then one character fewer each time until it fits. Editable controls keep
// the start ("Plate Reverb" may become "Plate..."), others the end ("...Reverb"). If not even
// "..." fits, it is returned all the same; an empty text stays empty.
wxString qvxDropDown::fitText(const wxString& text, int width) const
{
    qvxBitmap measure;
    // Must match the size and weight OnDoComposeBitmap draws the item text with, or the measured
    // width would not be the drawn one.
    measure.m_textSize = 12;
    measure.m_textBold = false;
    const int length = int(text.length());
    wxString candidate;
    for (int n = length; n >= 0; --n) {
        if (n == length)
            candidate = text;
        else if (m_editable)
            candidate = text.Left(size_t(n)) + "...";
        else
            candidate = "..." + text.Right(size_t(n));
        int w = 0;
        measure.getTextExtent(candidate, &w, nullptr);
        if (w <= width)
            break;
    }
    return candidate;
}

bool qvxDropDown::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    qvxBitmap& c = *m_pComposed;
    const int w = c.getWidth(), h = c.getHeight();
    // The untouched background, kept only when the control is partly transparent; the last step
    // blends it back over the result.
    std::unique_ptr<qvxBitmap> bare;
    if (m_opacity != 1.0f)
        bare = std::make_unique<qvxBitmap>(c);
    c.m_textSize = 12;
    c.m_textBold = false;
    const bool selected = m_selection >= 0 && m_selection < int(m_items.size());
    const wxColour colour = selected || !m_freeText.empty()
                                ? GetForegroundColour()
                                : qvxBitmap::mixColours(GetForegroundColour(), GetBackgroundColour(), 0.5f);
    c.m_textColour = colour;
    // Runs once, as the stored height is at least 1 afterwards; the box width thus follows
    // m_editable as it stands at the first composition. For 200 by 24 and editable: box 24, text
    // from x = 32 and 200 - 24 - 48 = 128 wide, ending at 160, 8 pixels before the list button.
    if (m_textHeight == 0) {
        int th = 0;
        c.getTextExtent("O", nullptr, &th);
        m_textHeight = std::max(th, 1);
        m_valueBoxWidth = m_editable ? h : 0;
        m_textWidth = w - m_valueBoxWidth - 48;
        m_textX = m_valueBoxWidth + 8;
    }
    c.fillRect(GetBackgroundColour(), 0, 0, w, h, 0.75f);
    const wxString text = selected ? m_items[size_t(m_selection)].m_text : !m_freeText.empty() ? m_freeText : "-";
    c.drawText(fitText(text, m_textWidth), m_textX, h / 2 - m_textHeight / 2, 1.0f);
    if (m_valueBoxWidth > 0) {
        const wxString value = selected ? wxString::Format("%d", m_items[size_t(m_selection)].m_data) : "-";
        c.m_textSize = 14;
        c.m_textBold = true;
        int tw = 0, th = 0;
        c.getTextExtent(value, &tw, &th);
        c.drawText(value, m_valueBoxWidth / 2 - tw / 2, h / 2 - th / 2, 1.0f);
        c.m_textSize = 12;
        c.m_textBold = false;
    }
    if (!m_items.empty()) {
        // Centres an icon on the given point: w - 24 is the middle of the list button, w - 8 that
        // of the stepper, with its arrows at one and three quarters of the height.
        auto place = [&](const std::unique_ptr<qvxBitmap>& icon, int cx, int cy) {
            if (icon)
                c.blitRect(icon.get(), cx - icon->getWidth() / 2, cy - icon->getHeight() / 2, icon->getWidth(),
                           icon->getHeight(), 0, 0, 1.0f);
        };
        place(m_pIcon, w - 24, h / 2);
        // The previous arrow is left out on the first item and the next arrow on the last; without
        // a selection neither is drawn.
        if (m_selection > 0)
            place(m_pIconPrevious, w - 8, h / 4);
        if (m_selection != -1 && m_selection < int(m_items.size()) - 1)
            place(m_pIconNext, w - 8, 3 * h / 4);
    }
    if (m_pOverlay)
        c.blit(m_pOverlay.get(), 0, 0, 1.0f);
    // The bevels go over the overlay. A pressed part takes the opposite sign of a released one,
    // which turns its light and shade round.
    c.shadeBevel({0, 0, w - 32, h + 1}, -96);
    c.shadeBevel({w - 32, 0, 16, h + 1}, m_listPressed ? 96 : -96);
    c.shadeBevel({w - 16, 0, 16, h / 2 + 1}, m_previousPressed ? 96 : -96);
    c.shadeBevel({w - 16, h / 2, 16, h / 2 + 1}, m_nextPressed ? 96 : -96);
    // Comes last so that text, icons, overlay and bevels all fade alike: an opacity of 0.25 lays
    // the bare background over them at 0.75.
    if (bare)
        c.blit(bare.get(), 0, 0, 1.0f - m_opacity);
    return true;
}

// --- XRC ------------------------------------------------------------------------

bool qvxDropDownXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxDropDown");
}

wxObject* qvxDropDownXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(dropDown, qvxDropDown)
    dropDown->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0) | wxWANTS_CHARS,
                     wxDefaultValidator, GetName());
    // Each property is applied only if the resource names it, so the class defaults stand
    // otherwise. Editable is set here, before the first composition fixes the value box width.
    if (HasParam("BITMAP_PATH"))
        dropDown->setBitmapPath(text("BITMAP_PATH"));
    if (HasParam("Type"))
        dropDown->setType(int(integer("Type")));
    if (HasParam("HSL_MODIFIERS"))
        dropDown->setHSLModifiers(text("HSL_MODIFIERS"));
    if (HasParam("qvxToolTip"))
        dropDown->setToolTip(text("qvxToolTip"), false);
    if (HasParam("Editable"))
        dropDown->setEditable(flag("Editable"));
    if (HasParam("Extra"))
        dropDown->setExtra(flag("Extra"));
    // SetupWindow applies the common window attributes, colours among them, so the background is
    // adjusted after it.
    SetupWindow(dropDown);
    dropDown->adjustBackgroundColour();
    return dropDown;
}
