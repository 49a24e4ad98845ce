/*
 * Runs a skinned push button whose one state, m_pressed, can be changed by the mouse,
 * setPressed(), a linked bool or a group sibling. A change is copied to the linked bool and
 * redrawn, and a button that ends up pressed releases the others of its group; a mouse press also
 * queues a click for the parent. loadBitmaps() keeps untouched decoded images beside working
 * copies, and has to succeed before OnDoComposeBitmap() can recolour the copies, draw the one
 * matching the state and add the hover frame. The XRC handler creates the button first and then
 * applies the properties its node has.
 */
#include "widgets/controls/qvxPushButton.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxInputQueries.h"

#include <wx/dc.h>
#include <wx/filename.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(qvxPushButton, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxPushButtonXmlHandler, wxXmlResourceHandler);

qvxPushButton::qvxPushButton() = default;

qvxPushButton::qvxPushButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

qvxPushButton::~qvxPushButton() = default;

// --- state ----------------------------------------------------------------------

void qvxPushButton::changeState(bool pressed)
{
    // State and mirror are set before the redraw, because composition picks the image by
    // m_pressed, and before releaseGroup(), which does nothing for a released button. No click is
    // posted on this path.
    m_pressed = pressed;
    if (m_pLinkedBool)
        *m_pLinkedBool = pressed;
    refresh(true);
    releaseGroup();
}

void qvxPushButton::releaseGroup()
{
    // Only a button that is now pressed releases others, so letting go of the last pressed one
    // leaves the whole group released.
    if (m_group <= 0 || !m_pressed || !GetParent())
        return;
    const wxWindowList siblings = GetParent()->GetChildren();
    for (wxWindow* w : siblings) {
        if (!w)
            break;
        auto* other = dynamic_cast<qvxPushButton*>(w);
        if (!other || other == this || other->m_group != m_group || !other->m_pressed)
            continue;
        // The fields are written directly rather than through changeState(). The sibling posts no
        // click, so its owner sees the release only in the linked bool or isPressed().
        other->m_pressed = false;
        if (other->m_pLinkedBool)
            *other->m_pLinkedBool = false;
        other->refresh(true);
    }
}

void qvxPushButton::postClick()
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
        click.SetEventObject(this);
        // Queued, not processed here: the parent's handler runs after OnLDownControl() has
        // finished, when the group's other buttons are already released.
        parent->GetEventHandler()->AddPendingEvent(click);
    }
}

void qvxPushButton::setPressed(bool pressed, bool simulateClick)
{
    // A momentary button cannot be held down by code: any request becomes a plain release, without
    // a simulated click.
    if (!m_sticky)
        pressed = simulateClick = false;
    if (pressed == m_pressed)
        return;
    // The state is known to differ here, and a press toggles a sticky button, so a single
    // simulated press arrives at the requested state.
    if (simulateClick) {
        wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
        OnLDown(down);
        OnLUp(up);
        return;
    }
    changeState(pressed);
}

void qvxPushButton::setLinkedBool(bool* variable)
{
    // Only the pointer is kept, so the variable must outlive the button or be unlinked with null.
    // Its current value wins over the button's state, except that a momentary button starts
    // released.
    m_pLinkedBool = variable;
    if (!variable)
        return;
    const bool state = m_sticky ? *variable : false;
    if (state != m_pressed)
        changeState(state);
}

void qvxPushButton::sendValueEvent()
{
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
        click.SetEventObject(this);
        // Processed at once, unlike postClick(): the parent's handler has run by the time this
        // returns.
        parent->GetEventHandler()->ProcessEvent(click);
    }
}

// --- mouse ----------------------------------------------------------------------

void qvxPushButton::OnLDownControl(wxMouseEvent&)
{
    m_pressed = m_sticky ? !m_pressed : true;
    if (m_pLinkedBool)
        *m_pLinkedBool = m_pressed;
    refresh(true);
    postClick();
    releaseGroup();
    if (!m_sticky)
        startRepeatTimer(m_repeatDelay);
}

void qvxPushButton::OnLUpControl(wxMouseEvent&)
{
    // A sticky button already toggled at the press. A momentary one is released here, and no
    // second click is posted.
    if (m_sticky)
        return;
    m_pressed = false;
    if (m_pLinkedBool)
        *m_pLinkedBool = false;
    refresh(true);
}

void qvxPushButton::OnDoubleClickControl(wxMouseEvent& event)
{
    // The second click of a fast double click is a press of its own.
    OnLDown(event);
}

// The frame comes and goes with the pointer; the face is composed again
// only when it does.
void qvxPushButton::OnMotionControl(wxMouseEvent&)
{
    if (m_hoveringSquare && hoverWanted() != m_hoverShown)
        refresh(false);
}

void qvxPushButton::OnLeaveWindowControl(wxMouseEvent&)
{
    if (m_hoverShown)
        refresh(false);
}

void qvxPushButton::OnLostFocusControl(wxFocusEvent&)
{
    if (!m_hoveringSquare)
        return;
    // Holds for one composition only: OnDoComposeBitmap() clears it, so the frame can return at a
    // later redraw even if the pointer never moved.
    m_hoverSuppressed = true;
    refresh(false);
}

void qvxPushButton::invertDottedFrame(qvxBitmap& image, int width, int height)
{
    // Limited to the image, so that pixel() is not asked for a position outside it.
    width = std::min(width, image.getWidth());
    height = std::min(height, image.getHeight());
    if (width <= 0 || height <= 0 || !image.isUsable())
        return;
    auto invert = [&](int x, int y) {
        // Only pixels with an even x + y are inverted. On a 4 by 3 outline these are x = 0 and 2
        // in the top and bottom rows, and x = 3 in the middle row. Alpha is left as it is.
        if ((x + y) % 2 != 0)
            return;
        uint8_t* p = image.pixel(x, y);
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(255 - p[k]);
    };
    for (int x = 0; x < width; ++x) {
        invert(x, 0);
        // In a frame one pixel high both rows are the same, and a second inversion would undo the
        // first. The width check below does this for the sides, which also skip the corners
        // already done.
        if (height > 1)
            invert(x, height - 1);
    }
    for (int y = 1; y < height - 1; ++y) {
        invert(0, y);
        if (width > 1)
            invert(width - 1, y);
    }
}

bool qvxPushButton::hoverWanted() const
{
    if (!m_hoveringSquare || m_hoverSuppressed || !IsEnabled())
        return false;
    const wxPoint at = ScreenToClient(qvxPointerPosition());
    return at.x >= 0 && at.y >= 0 && at.x < m_controlWidth && at.y < m_controlHeight;
}

// --- images ---------------------------------------------------------------------

wxString qvxPushButton::imagePath(const char* state) const
{
    // A path of "@" stands for the data folder itself. Otherwise "skin" with state "on" and Type 2
    // gives "skin/pushbutton_on_2.png" below that folder.
    wxString sub = BITMAP_PATH + "/";
    if (sub == "@/")
        sub.clear();
    return wxString::Format("%s/%spushbutton_%s_%d.png", wxString::FromUTF8(qvxDataFolder().c_str()), sub, state,
                            Type);
}

void qvxPushButton::makeDropShadowPair(const qvxBitmap& released, std::unique_ptr<qvxBitmap>* on,
                                       std::unique_ptr<qvxBitmap>* off)
{
    const int w = released.getWidth(), h = released.getHeight();
    qvxBitmap shadow(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Averages the alpha of this pixel and its neighbours above and to the left, counting
            // only those inside the image, so the first row and column do not fade.
            int sum[4] = {0, 0, 0, 0}, count = 0;
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 0; ++dx) {
                    if (x + dx < 0 || y + dy < 0)
                        continue;
                    const uint8_t* p = released.pixel(x + dx, y + dy);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += p[k];
                    ++count;
                }
            uint8_t* d = shadow.pixel(x, y);
            d[0] = d[1] = d[2] = 0;
            // A quarter of the average: inside an opaque area 1020 / 4 / 4 gives 63, while a
            // single opaque pixel gives 255 / 4 / 4 = 15.
            d[3] = uint8_t(std::min(sum[3] / count / 4, 255));
        }
    *off = std::make_unique<qvxBitmap>(w, h);
    *on = std::make_unique<qvxBitmap>(w, h);
    (*off)->clear();
    (*on)->clear();
    (*off)->blit(&shadow, 2, 2, 1.0f);
    (*off)->blit(&released, 0, 0, 1.0f);
    (*on)->blit(&shadow, 2, 2, 1.0f);
    (*on)->blit(&released, 1, 1, 1.0f);
}

bool qvxPushButton::loadBitmaps()
{
    // Images already held are kept; releaseBitmaps() must come first for a new path or type to be
    // read.
    if (m_pDecodedOn || m_pDecodedOff)
        return false;
    auto load = [](const wxString& path) -> std::unique_ptr<qvxBitmap> {
        if (!wxFileName::FileExists(path))
            return nullptr;
        auto image = std::make_unique<qvxBitmap>(path, qvxBitmap::kAnyType);
        return image->isUsable() && image->getWidth() > 0 ? std::move(image) : nullptr;
    };
    auto on = load(imagePath("on"));
    auto off = load(imagePath("off"));
    // A pressed image without a released one is not used. The released one alone is enough, since
    // the pair can be made from it; otherwise transparent 1 by 1 images keep the pointers valid.
    if (on && off) {
        m_pDecodedOn = std::move(on);
        m_pDecodedOff = std::move(off);
    } else if (off) {
        makeDropShadowPair(*off, &m_pDecodedOn, &m_pDecodedOff);
    } else {
        m_pDecodedOn = std::make_unique<qvxBitmap>(1, 1);
        m_pDecodedOff = std::make_unique<qvxBitmap>(1, 1);
        m_pDecodedOn->clear();
        m_pDecodedOff->clear();
    }
    m_controlWidth = m_pDecodedOn->getWidth();
    m_controlHeight = m_pDecodedOn->getHeight();
    m_pBitmapOn = std::make_unique<qvxBitmap>(*m_pDecodedOn);
    m_pBitmapOff = std::make_unique<qvxBitmap>(*m_pDecodedOff);
    return true;
}

bool qvxPushButton::releaseBitmaps()
{
    m_pBitmapOn.reset();
    m_pBitmapOff.reset();
    // The decoded images must go too, because loadBitmaps() refuses to load while either exists.
    m_pDecodedOn.reset();
    m_pDecodedOff.reset();
    return true;
}

void qvxPushButton::applyHSLModifiers()
{
    if (!m_pBitmapOn || !m_pBitmapOff)
        return;
    // Shifts the working copies in place, so they must be freshly copied from the decoded images
    // before each call.
    m_pBitmapOn->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
    m_pBitmapOff->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
}

bool qvxPushButton::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pDecodedOn || !m_pDecodedOff || !m_pBitmapOn || !m_pBitmapOff)
        return false;
    // A fresh copy of the decoded images, recoloured once.
    m_pBitmapOn->copyPixelsFrom(m_pDecodedOn.get());
    m_pBitmapOff->copyPixelsFrom(m_pDecodedOff.get());
    applyHSLModifiers();
    m_pComposed->blit(m_pressed ? m_pBitmapOn.get() : m_pBitmapOff.get(), 0, 0, m_opacity);
    // The toolkit's inverting pen is unreliable on cairo, so the dotted
    // frame is inverted into the face that is painted.
    m_hoverShown = hoverWanted();
    // Cleared only after hoverWanted() has read it; the other way round the suppression would
    // never take effect.
    m_hoverSuppressed = false;
    if (m_hoverShown)
        invertDottedFrame(*m_pComposed, m_controlWidth, m_controlHeight);
    return true;
}

// --- XRC ------------------------------------------------------------------------

bool qvxPushButtonXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxPushButton");
}

void qvxPushButtonXmlHandler::readButtonProperties(qvxPushButton* button)
{
    if (HasParam("BITMAP_PATH"))
        button->setBitmapPath(text("BITMAP_PATH"));
    if (HasParam("Type"))
        button->setType(int(integer("Type")));
    if (HasParam("HSL_MODIFIERS"))
        button->setHSLModifiers(text("HSL_MODIFIERS"));
    if (HasParam("Group"))
        button->m_group = int32_t(integer("Group"));
    if (HasParam("qvxToolTip"))
        button->setToolTip(text("qvxToolTip"), false);
    if (HasParam("STICKY"))
        button->m_sticky = flag("STICKY");
    if (HasParam("HOVERING_SQUARE"))
        button->m_hoveringSquare = flag("HOVERING_SQUARE");
    if (HasParam("midiAware"))
        button->midiAware = flag("midiAware");
}

wxObject* qvxPushButtonXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(button, qvxPushButton)
    button->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                   GetName());
    readButtonProperties(button);
    SetupWindow(button);
    // Comes after the properties, since wxWidgets fills in a size left at its default from the
    // window's best size.
    button->SetInitialSize(GetSize());
    button->adjustBackgroundColour();
    return button;
}
