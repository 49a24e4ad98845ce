/*
 * Runs the shared behaviour of the skinned controls: handlers in the event table do the common
 * work and call virtual hooks that derived controls fill in. A value enters through setValue,
 * which checks, clamps and mirrors it, copies it to the linked variables under their lock and asks
 * for a repaint. OnPaint then composes background, face and relief into one bitmap and copies that
 * to the window. A press runs from OnLDown to OnLUp, and lost focus, lost capture, a missed
 * button-up and the timer all end it through release(). The value tip and the menu's target
 * control are shared by the controls of the process.
 */
#include "widgets/controls/qvxControl.h"

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/controls/qvxTipWindow.h"
#include "widgets/controls/qvxValueFormat.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPopupMenu.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

// Lets the toolkit create the control by class name through the default constructor; Create must
// then follow, as no window exists until it has run.
wxIMPLEMENT_DYNAMIC_CLASS(qvxControl, wxControl);

wxBEGIN_EVENT_TABLE(qvxControl, wxControl)
    EVT_PAINT(qvxControl::OnPaint)
    EVT_ERASE_BACKGROUND(qvxControl::OnEraseBackground)
    EVT_ENTER_WINDOW(qvxControl::OnEnterWindow)
    EVT_MOTION(qvxControl::OnMotion)
    EVT_LEAVE_WINDOW(qvxControl::OnLeaveWindow)
    EVT_LEFT_DOWN(qvxControl::OnLDown)
    EVT_LEFT_UP(qvxControl::OnLUp)
    EVT_LEFT_DCLICK(qvxControl::OnDoubleClick)
    EVT_KILL_FOCUS(qvxControl::OnLostFocus)
    EVT_MOUSE_CAPTURE_LOST(qvxControl::OnCaptureLost)
    EVT_TIMER(qvxControl::kRepeatTimerId, qvxControl::OnTimerLButUp)
    EVT_RIGHT_DOWN(qvxControl::OnRightDown)
    EVT_MOUSEWHEEL(qvxControl::OnMouseWheel)
    EVT_SIZE(qvxControl::OnSize)
    EVT_MOVE(qvxControl::OnMove)
wxEND_EVENT_TABLE()

namespace {

// The one value tip of the process and the lock that guards it.
std::recursive_mutex& valueTipLock()
{
    // Built on first use. Recursive, so a thread that already holds it can enter again, for
    // instance when work on the tip window leads back into a method here.
    static std::recursive_mutex lock;
    return lock;
}
qvxTipWindow* g_pValueTip = nullptr;
qvxControl* g_pMenuControl = nullptr;

// The caller must hold valueTipLock(). Clearing the pointer makes the next showTip build a new
// window instead of using the destroyed one.
void destroyTipLocked()
{
    if (!g_pValueTip)
        return;
    g_pValueTip->Hide();
    g_pValueTip->Destroy();
    g_pValueTip = nullptr;
}


}  // namespace

// Checks only the kind of number, not its range: the 0.5 put in place of a NaN may lie outside the
// control's range, and setValue's clamp then moves it. In a range of 10 to 20 it becomes 10.
float qvxCheckedNumber(float v)
{
    if (v == 0.0f)
        return v;
    if (std::isnan(v)) {
        QVX_LOG(QVX_LOG_BUG, "Number was NAN");
        return 0.5f;
    }
    if (std::isinf(v)) {
        QVX_LOG(QVX_LOG_BUG, "Number was not finite");
        return 0.5f;
    }
    if (std::fpclassify(v) == FP_SUBNORMAL) {
        QVX_LOG(QVX_LOG_BUG, "Number was denormal");
        return 0.0f;
    }
    return v;
}

qvxControl::qvxControl()
{
    reset();
}

qvxControl::qvxControl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxValidator& validator, const wxString& name)
{
    // Fields come first: creating the window can already lead to handlers that read or set them,
    // and a later reset would wipe what those recorded.
    reset();
    Create(parent, id, pos, size, style, validator, name);
}

bool qvxControl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                        const wxValidator& validator, const wxString& name)
{
    // Set before the window exists, so that the toolkit does not erase the background before a
    // paint; OnPaint covers the area itself, which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return wxControl::Create(parent, id, pos, size, style | wxNO_BORDER, validator, name);
}

qvxControl::~qvxControl()
{
    // A control held down when its panel goes (a program change while a
    // knob is dragged) gives the pointer back: the toolkit would otherwise
    // keep it as the capture and hand the next release to a freed window.
    if (HasCapture())
        ReleaseMouse();
    // The timer names this control as its event owner, so it must stop before the window goes.
    m_pRepeatTimer.reset();
    {
        // Removes the tip whichever control owns it, so no tip is left pointing at this control as
        // its owner.
        std::lock_guard<std::recursive_mutex> hold(valueTipLock());
        destroyTipLocked();
    }
    // A menu command handled later would otherwise take a pointer to a destroyed control.
    if (g_pMenuControl == this)
        g_pMenuControl = nullptr;
    delete m_pFontBunch;
}

// Also usable on a control that has lived: it frees the old fonts, drops the composed face and
// forgets the links without writing to them. m_composedEnabled may keep its old value, since a
// null m_pComposed makes the next paint compose anyway.
void qvxControl::reset()
{
    QVX_SCOPE("qvxControl::reset");
    BITMAP_PATH.clear();
    delete m_pFontBunch;
    m_pFontBunch = new qvxFontBunch(wxString());
    m_pCallback = nullptr;
    m_controlWidth = m_controlHeight = 0;
    m_dirty = true;
    m_pComposed.reset();
    m_pBackgroundRelief.reset();
    m_ppBackgroundSource = nullptr;
    Unit.clear();
    ValuePrintf = "%.02f %s";
    m_pLinkedFloat = nullptr;
    m_pLinkedInt = nullptr;
    m_pLinkedValue = nullptr;
    m_pLinkedLock = nullptr;
    m_horizontalPercent = 50.0f;
    m_useBackgroundRelief = false;
    m_reliefSaturation = 0.0f;
    m_reliefContrast = 0.5f;
    m_defaultValue = 1e20f;
    fMin = 0.0f;
    fMax = 1.0f;
    fValue = 0.0f;
    Type = -1;
    fLog = -1.0f;
    m_reversed = m_maxGiven = m_minGiven = false;
    INTEGER_LOCKED = false;
    m_pRepeatTimer.reset();
    m_prevMouse = m_lastMouse = wxPoint(0, 0);
    m_mouseDown = false;
    m_moved = true;
    m_repeatDelay = 500;
    m_captureMouse = true;
    m_hue = m_saturation = m_lightness = 0.0f;
    m_bitmapsReady = false;
    m_toolTipFormat.clear();
    midiAware = false;
    m_midiMenuAllowed = true;
    MOVEMENT_WEIGHT = 0.0f;
}

// Reads the Ctrl key at the moment of the call, so rangeTop and the position conversions built on
// it change while the key is held.
bool qvxControl::integerMode() const
{
    return INTEGER_LOCKED || qvxCtrlHeld();
}

// The extra 1 gives each whole number an equal share of the travel. For 0 to 4 the top is 5:
// position 0.5 gives 2.5, floored to 2, and the number 4 owns the last fifth.
float qvxControl::rangeTop() const
{
    return integerMode() ? fMax + 1.0f : fMax;
}

// Inverse of positionToValue as long as integer mode does not change in between. The range must
// not be empty, since its width is the divisor.
float qvxControl::valueToPosition(float v) const
{
    return (v - fMin) / (rangeTop() - fMin);
}

float qvxControl::positionToValue(float p) const
{
    return fMin + (rangeTop() - fMin) * p;
}

// With a range of 0 to 10, 3 sits at 0.3, mirrors to 0.7 and gives 7; a second call leads back to
// 3. In integer mode the top is 11, so 3 gives 8.
float qvxControl::mirrored(float v) const
{
    return positionToValue(1.0f - valueToPosition(v));
}

float qvxControl::positionToAngle(float p) const
{
    // Both curves keep the ends: p = 0 gives 0 and p = 1 gives 1. In between the log curve runs
    // ahead: with fLog = 2, p = 0.5 gives about 0.717. The angle therefore falls from 3.926875 to
    // about -0.785, whatever fLog is.
    const float c = fLog > 0.0f ? std::log(p * (std::exp(fLog) - 1.0f) + 1.0f) / fLog : p;
    return 3.926875f - 4.7122498f * c;
}

// The ends may come in either order, and a range given high to low is stored sorted. setMax(0)
// followed by setMin(10) leaves fMin = 0, fMax = 10 and m_reversed set. The current value is not
// clamped again until the next setValue.
void qvxControl::setMin(float v)
{
    m_minGiven = true;
    if (m_maxGiven && v > fMax) {
        fMin = fMax;
        fMax = v;
        m_reversed = true;
    } else {
        fMin = v;
    }
}

// Counterpart of setMin: setMin(10) followed by setMax(0) ends in the same state. Equal ends do
// not count as reversed.
void qvxControl::setMax(float v)
{
    m_maxGiven = true;
    if (m_minGiven && v < fMin) {
        fMax = fMin;
        fMin = v;
        m_reversed = true;
    } else {
        fMax = v;
    }
}

void qvxControl::setValue(float v)
{
    v = qvxCheckedNumber(v);
    const bool changed = fValue != v && IsEnabled();
    fValue = v;
    // Until both ends are known there is nothing to clamp or mirror against: the value is stored
    // as given, with no linked write and no repaint.
    if (!m_minGiven || !m_maxGiven)
        return;
    if (fValue > rangeTop())
        fValue = rangeTop();
    if (fValue < fMin)
        fValue = fMin;
    // Mirrored after the clamp, so the result stays within the range: with 0 to 10 reversed, 12 is
    // clamped to 10 and stored as 0. getValue and the linked variables see this stored value, and
    // tipText mirrors it back.
    if (m_reversed)
        fValue = mirrored(fValue);
    // The lock covers just the writes and is given back before any repaint or tip work, so a
    // thread waiting for the linked record is not held up by drawing.
    if (m_pLinkedFloat || m_pLinkedInt || m_pLinkedValue) {
        if (m_pLinkedLock)
            m_pLinkedLock->lockLinked();
        if (m_pLinkedFloat)
            *m_pLinkedFloat = fValue;
        // 2147483520 is the largest float below 2^31. Converting a float beyond the int32 range is
        // undefined, so the clamp must come before the cast, which then turns 2.7 into 2 and -2.7
        // into -2.
        if (m_pLinkedInt)
            *m_pLinkedInt = int32_t(std::clamp(fValue, -2147483520.0f, 2147483520.0f));
        if (m_pLinkedValue)
            *m_pLinkedValue = fValue;
        if (m_pLinkedLock)
            m_pLinkedLock->unlockLinked();
    }
    if (changed) {
        m_dirty = true;
        Refresh(true);
        // A new value refreshes a tip this control already shows but does not open one, nor does
        // it take over the tip of another control.
        bool ownsTip;
        {
            std::lock_guard<std::recursive_mutex> hold(valueTipLock());
            ownsTip = g_pValueTip && g_pValueTip->getOwner() == this;
        }
        if (ownsTip)
            showTip();
    }
}

// The link is set before setValue runs, so the checked and clamped value goes straight back into
// the float once both ends of the range are set. Null removes the link and leaves the value alone.
void qvxControl::setValueFrom(float* bound)
{
    m_pLinkedFloat = bound;
    if (bound)
        setValue(*bound);
}

void qvxControl::setDefaultValue(float v)
{
    setValue(v);
    // Kept as given, before clamp and mirror, so handing it to setValue again leads to the same
    // place in an unchanged range.
    m_defaultValue = v;
}

void qvxControl::setBitmapPath(const wxString& path)
{
    BITMAP_PATH = path;
    if (!BITMAP_PATH.empty() && (BITMAP_PATH.Last() == '/' || BITMAP_PATH.Last() == '\\'))
        BITMAP_PATH.RemoveLast();
    // Path and type may be set in either order: prepareBitmaps does nothing until both are there,
    // so the later of the two calls loads the images.
    prepareBitmaps();
}

void qvxControl::setType(int type)
{
    Type = type;
    // Images of the old type are released before the new type's are loaded.
    releaseBitmaps();
    prepareBitmaps();
}

// A failed load leaves m_bitmapsReady as it was. OnPaint calls this again before each composition,
// so an override of loadBitmaps must cope with repeated calls.
void qvxControl::prepareBitmaps()
{
    if (Type >= 0 && !BITMAP_PATH.empty() && loadBitmaps())
        m_bitmapsReady = true;
}

void qvxControl::setHSLModifiers(const wxString& text)
{
    float v[3] = {0, 0, 0};
    // Numbers missing from the text stay 0: "0.5" gives 0.5, 0, 0. The scan also accepts words
    // such as "nan" and "inf", which the loop below turns into 0.
    std::sscanf(text.utf8_str(), "%f %f %f", &v[0], &v[1], &v[2]);
    for (float& x : v)
        if (!std::isfinite(x))
            x = 0.0f;
    m_hue = v[0];
    m_saturation = v[1];
    m_lightness = v[2];
    applyHSLModifiers();
}

void qvxControl::setToolTip(const wxString& format, bool show)
{
    m_toolTipFormat = format;
    if (show)
        showTip();
}


// Refresh only queues a paint; with now set, Update has it carried out before the call returns.
void qvxControl::refresh(bool now)
{
    m_dirty = true;
    Refresh(true);
    if (now)
        Update();
}

// Walks up to the nearest notebook and stops there, even when the theme gives no valid colour;
// without a notebook the colour stays as it is.
void qvxControl::adjustBackgroundColour()
{
    for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
        if (auto* notebook = dynamic_cast<wxNotebook*>(w)) {
            QVX_LOG(QVX_LOG_VERBOSE, "Slider (...)parent is a notebook.");
            const wxColour colour = notebook->GetThemeBackgroundColour();
            if (colour.IsOk()) {
                QVX_LOG(QVX_LOG_VERBOSE, "Adjusting background color");
                SetBackgroundColour(colour);
            }
            return;
        }
    }
}

qvxBitmap* qvxControl::background() const
{
    if (!m_ppBackgroundSource)
        return nullptr;
    // Read through the panel's own pointer on every call, so a background the panel has replaced
    // is picked up without telling the control.
    qvxBitmap* b = *m_ppBackgroundSource;
    return b && b->isUsable() ? b : nullptr;
}

// Copies the piece of the panel picture that lies under the control, which makes an opaque face
// look transparent. Needs m_pComposed to exist already.
bool qvxControl::composeBackground()
{
    if (qvxBitmap* b = background()) {
        const wxPoint at = GetPosition();
        m_pComposed->copyRectChecked(b, 0, 0, m_pComposed->getWidth(), m_pComposed->getHeight(), at.x, at.y);
    } else {
        m_pComposed->fillColour(GetBackgroundColour(), true);
    }
    return true;
}

// The caller makes sure that background() is not null and the size is above 0; OnPaint calls this
// only while no relief is held.
void qvxControl::grabBackground()
{
    auto relief = std::make_shared<qvxBitmap>(m_controlWidth, m_controlHeight);
    const wxPoint at = GetPosition();
    relief->copyRectChecked(background(), 0, 0, m_controlWidth, m_controlHeight, at.x, at.y);
    relief->makeRelief(m_reliefSaturation, m_reliefContrast);
    m_pBackgroundRelief = relief;
}

void qvxControl::OnPaint(wxPaintEvent&)
{
    // Must be created in every paint event, even when nothing gets drawn, or some platforms keep
    // sending the event.
    wxPaintDC dc(this);
    // A parent enabled or disabled meanwhile changes no flag of ours: the
    // face painted must follow the state the control is in now.
    if (!m_pComposed || m_dirty || m_composedEnabled != IsEnabled()) {
        if (m_controlWidth == 0 || m_controlHeight == 0) {
            QVX_SCOPE("qvxControl::OnPaint");
            const wxSize size = GetSize();
            m_controlWidth = size.GetWidth();
            m_controlHeight = size.GetHeight();
        }
        // The relief is taken once the size is known, so it never stays empty.
        if (m_useBackgroundRelief && !m_pBackgroundRelief && background() && m_controlWidth > 0 &&
            m_controlHeight > 0)
            grabBackground();
        // Nothing can be composed yet: the flag stays set so that the next paint tries again, and
        // a face composed earlier is still drawn below.
        if (m_controlWidth <= 0 || m_controlHeight <= 0 || !m_bitmapsReady) {
            m_dirty = true;
        } else {
            // Set before the hooks below run, so that they can compose with the opacity of the
            // present state.
            m_composedEnabled = IsEnabled();
            m_opacity = m_composedEnabled ? 1.0f : 0.33f;
            prepareBitmaps();
            if (!m_pComposed) {
                QVX_SCOPE("qvxControl::OnPaint");
                m_pComposed = std::make_shared<qvxBitmap>(m_controlWidth, m_controlHeight);
            }
            if (m_bitmapsReady && m_pComposed->isUsable()) {
                // The order matters: the background overwrites the old face, the hook draws the
                // control over it, and the relief is applied last to both.
                composeBackground();
                OnDoComposeBitmap();
                if (m_pBackgroundRelief)
                    m_pComposed->applyRelief(m_pBackgroundRelief.get());
                m_dirty = false;
                m_moved = false;
            } else {
                m_dirty = true;
            }
        }
    }
    if (m_pComposed && m_pComposed->isUsable() && m_pComposed->getWidth() > 0) {
        dc.DrawBitmap(m_pComposed->toWxBitmap(), 0, 0, false);
        // Drawn straight to the window on top of the copied face, so it is not kept in m_pComposed
        // and has to be redrawn at each paint.
        OnPaintControl(dc);
    }
}

void qvxControl::OnSize(wxSizeEvent& event)
{
    m_dirty = true;
    event.Skip();
}

void qvxControl::OnMove(wxMoveEvent& event)
{
    recordMove(event.GetPosition().x);
}

// GTK sends no move event for a child window, so the move is also taken
// where the toolkit places the window.
void qvxControl::DoMoveWindow(int x, int y, int width, int height)
{
    wxControl::DoMoveWindow(x, y, width, height);
    recordMove(GetPosition().x);
}

// Takes the centre: x = 100 and width 50 in a parent 500 wide give 125 * 100 / 500 = 25 percent. A
// parent without width leaves the last percentage standing.
void qvxControl::recordMove(int x)
{
    m_dirty = true;
    m_moved = true;
    if (wxWindow* parent = GetParent()) {
        const int parentWidth = parent->GetSize().GetWidth();
        if (parentWidth > 0)
            m_horizontalPercent =
                // Wide, since a skin may place a control at the far end of int.
                std::clamp(float(int64_t(x) + GetSize().GetWidth() / 2) * 100.0f / float(parentWidth), 0.0f, 100.0f);
    }
}

bool qvxControl::Enable(bool enable)
{
    m_dirty = true;
    Refresh(true);
    return wxControl::Enable(enable);
}

// Also descends through children of other classes, so controls nested in plain panels are reached;
// parent itself is not marked.
void qvxControl::refreshWithin(wxWindow* parent)
{
    if (!parent)
        return;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* control = dynamic_cast<qvxControl*>(child)) {
            control->m_dirty = true;
            control->Refresh(false);
        }
        refreshWithin(child);
    }
}

wxSize qvxControl::DoGetBestSize() const
{
    if (m_controlWidth != 0 && m_controlHeight != 0)
        return wxSize(m_controlWidth, m_controlHeight);
    return GetSize();
}

// A weight of 1 shows A alone and 0 shows B alone. The mix is laid over the destination by its own
// mixed alpha. The destination's fourth byte is left unchanged.
void qvxControl::blendLayers(std::shared_ptr<qvxBitmap> destination, std::shared_ptr<qvxBitmap> a,
                             std::shared_ptr<qvxBitmap> b, int x, int y, int width, int height, float weight,
                             float opacity)
{
    if (!destination || !destination->isUsable()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not access raw data of bitmap pBackground");
        return;
    }
    if (!a || !a->isUsable()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not access raw data of bitmap pA");
        return;
    }
    if (!b || !b->isUsable()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not access raw data of bitmap pB");
        return;
    }
    if (!std::isfinite(weight) || !std::isfinite(opacity))
        return;
    // Columns and rows that fall outside any of the three images are left out.
    const int64_t c0 = std::max<int64_t>(0, -int64_t(x)), r0 = std::max<int64_t>(0, -int64_t(y));
    const int64_t c1 = std::min({int64_t(width), int64_t(destination->getWidth()) - x, int64_t(a->getWidth()),
                                 int64_t(b->getWidth())});
    const int64_t r1 = std::min({int64_t(height), int64_t(destination->getHeight()) - y, int64_t(a->getHeight()),
                                 int64_t(b->getHeight())});
    const float t = weight, o = opacity;
    const bool partial = o != 1.0f;
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* pa = a->pixel(int(c0), int(r));
        const uint8_t* pb = b->pixel(int(c0), int(r));
        uint8_t* d = destination->pixel(int(x + c0), int(y + r));
        for (int64_t c = c0; c < c1; ++c, pa += 4, pb += 4, d += 4) {
            // Alpha is mixed by the same weight as the colours: t = 0.25 with alphas 200 and 100
            // gives 125 / 255, about 0.49.
            const float alpha = (t * pa[3] + (1.0f - t) * pb[3]) / 255.0f;
            for (int k = 0; k < 3; ++k) {
                const float m = t * pa[k] + (1.0f - t) * pb[k];
                float out = d[k] * (1.0f - alpha) + m * alpha;
                // Opacity blends the finished result back towards the old pixel: d = 100, m = 200
                // and alpha 0.5 give 150, and opacity 0.33 makes that 67 + 49.5 = 116.5.
                if (partial)
                    out = d[k] * (1.0f - o) + out * o;
                d[k] = qvxToByte(out);
            }
        }
    }
}

// --- mouse, repeat timer, value tip and MIDI menu --------------------------

void qvxControl::release()
{
    wxMouseEvent synthesised;
    OnLUp(synthesised);
}

void qvxControl::OnLDown(wxMouseEvent& event)
{
    QVX_SCOPE("qvxControl::OnLDown");
    // A second press without a release first closes the old one, so controlPressed and
    // controlReleased stay paired for the callback.
    if (m_mouseDown) {
        wxFocusEvent lost;
        OnLostFocus(lost);
    }
    SetFocus();
    m_mouseDown = true;
    if (m_pCallback)
        m_pCallback->controlPressed();
    // Runs after controlPressed, so a value the hook sends falls inside the gesture. Capture comes
    // last and is checked, because the hook may have taken it already.
    OnLDownControl(event);
    if (m_captureMouse && !HasCapture())
        CaptureMouse();
}

void qvxControl::OnLUp(wxMouseEvent& event)
{
    QVX_SCOPE("qvxControl::OnLUp");
    if (!m_mouseDown) {
        QVX_LOG(QVX_LOG_VERBOSE, "Mouse was not clicked");
        return;
    }
    // The hook runs before controlReleased, so a last value it sends still belongs to the gesture.
    OnLUpControl(event);
    if (m_pCallback)
        m_pCallback->controlReleased();
    if (m_captureMouse) {
        // Asks for the present holder, since after a lost capture there is none and releasing then
        // would be an error in the toolkit.
        if (wxWindow* holder = wxWindow::GetCapture())
            holder->ReleaseMouse();
    }
    m_mouseDown = false;
    // The tip stays while the pointer still rests on the control, edges included.
    if (m_lastMouse.x < 0 || m_lastMouse.x > m_controlWidth || m_lastMouse.y < 0 || m_lastMouse.y > m_controlHeight)
        destroyTipWindow();
}

void qvxControl::OnMotion(wxMouseEvent& event)
{
    // The button came up somewhere the control was not told about; the press is ended before the
    // new position is stored.
    if (m_mouseDown && !event.LeftIsDown()) {
        QVX_LOG(QVX_LOG_BUG, "Missing a mouse up event. Forcing...");
        release();
    }
    m_lastMouse = event.GetPosition();
    if (m_pCallback)
        m_pCallback->controlReserved();
    OnMotionControl(event);
    // Updated after the hook, so OnMotionControl can take the drag distance as m_lastMouse minus
    // m_prevMouse.
    m_prevMouse = m_lastMouse;
    showTip();
}

void qvxControl::OnDoubleClick(wxMouseEvent& event)
{
    QVX_SCOPE("qvxControl::OnDoubleClick");
    OnDoubleClickControl(event);
}

void qvxControl::OnLostFocus(wxFocusEvent& event)
{
    QVX_SCOPE("qvxControl::OnLostFocus");
    OnLostFocusControl(event);
    // Ends a press that is still held; the tip then goes in any case, even with the pointer
    // inside.
    release();
    destroyTipWindow();
}

void qvxControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The toolkit took the pointer away: the release will not come.
    if (m_mouseDown)
        release();
}

void qvxControl::OnTimerLButUp(wxTimerEvent&)
{
    QVX_SCOPE("qvxControl::OnTimerLButUp");
    m_pRepeatTimer.reset();
    release();
}

void qvxControl::OnEnterWindow(wxMouseEvent& event)
{
    m_lastMouse = event.GetPosition();
}

void qvxControl::OnLeaveWindow(wxMouseEvent& event)
{
    m_lastMouse = event.GetPosition();
    // During a drag the tip stays although the pointer has left; OnLUp removes it if the release
    // happens outside.
    if (!m_mouseDown)
        destroyTipWindow();
    OnLeaveWindowControl(event);
}

void qvxControl::OnMouseWheel(wxMouseEvent& event)
{
    // A wheel turn the control does not use goes on to the parent, for instance to scroll the
    // panel.
    if (!OnMouseWheelControl(event) && GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(event);
}

void qvxControl::OnRightDown(wxMouseEvent& event)
{
    destroyTipWindow();
    if (!handlesRightClick()) {
        if (midiAware && m_midiMenuAllowed) {
            auto* menu = new wxMenu();
            menu->Append(XRCID("IDS_QVX_CONTROL_MIDI_LEARN"), wxGetTranslation("Midi learn..."));
            menu->Append(XRCID("IDS_QVX_CONTROL_MIDI_CLEAR"), wxGetTranslation("Midi clear"));
            // Noted before the menu opens, because the command handler learns through
            // takeMenuControl which control was meant.
            setMenuControl(this);
            qvxPopupMenu::popup(this, menu);
        } else {
            forwardMouseToParent(event);
        }
    }
    // Called in each case, also after the menu or after the event was passed to the parent.
    OnRDownControl(event);
}

// One timer per control: a new start replaces a pending one, and a negative time only cancels it.
void qvxControl::startRepeatTimer(int milliseconds)
{
    m_pRepeatTimer.reset();
    if (milliseconds < 0)
        return;
    m_pRepeatTimer = std::make_unique<wxTimer>(this, kRepeatTimerId);
    if (!m_pRepeatTimer->StartOnce(milliseconds))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
}

void qvxControl::destroyTipWindow()
{
    std::lock_guard<std::recursive_mutex> hold(valueTipLock());
    destroyTipLocked();
}

qvxControl* qvxControl::tipOwner()
{
    std::lock_guard<std::recursive_mutex> hold(valueTipLock());
    return g_pValueTip ? g_pValueTip->getOwner() : nullptr;
}

void qvxControl::setMenuControl(qvxControl* control)
{
    g_pMenuControl = control;
}

// Hands the control out once: the pointer is cleared, so a second call gets null until another
// menu is opened.
qvxControl* qvxControl::takeMenuControl()
{
    qvxControl* c = g_pMenuControl;
    g_pMenuControl = nullptr;
    return c;
}

void qvxControl::forwardMouseToParent(wxMouseEvent& event)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // Goes through screen coordinates, as the two windows have different origins. The event itself
    // is changed and keeps the parent's coordinates after the call.
    const wxPoint at = parent->ScreenToClient(ClientToScreen(event.GetPosition()));
    event.SetPosition(at);
    parent->GetEventHandler()->ProcessEvent(event);
}

wxString qvxControl::tipText() const
{
    // The value the skin meant: for a mirrored range, the mirror of the stored one.
    const float w = m_reversed ? mirrored(fValue) : fValue;
    double number = w;
    if (integerMode()) {
        // Keeps integer mode's extra step out of the text: in a range of 0 to 4 the value can
        // reach 5, and the tip still says 4. With fractional ends 0.5 to 3.7 it shows 1 to 3.
        const float top = std::floor(fMax), bottom = std::ceil(fMin);
        number = std::max(std::min(std::floor(w), top), bottom);
    }
    return qvxFormatValue(m_toolTipFormat, number, Unit);
}

void qvxControl::showTip()
{
    std::lock_guard<std::recursive_mutex> hold(valueTipLock());
    if (m_toolTipFormat.empty()) {
        // Without a format there is no tip, and one left open by another control is closed too.
        destroyTipLocked();
        return;
    }
    // The '\0' turns off wxSplit's escape character, so backslashes in the text stay as they are.
    const wxArrayString lines = wxSplit(tipText(), '\n', '\0');

    wxFont* font = m_pFontBunch->getFont(12, false);
    int width = 0, height = 0;
    {
        // A one-pixel bitmap is enough here: the device context only serves to measure text,
        // before the real picture's size is known.
        qvxBitmap measure(1, 1);
        qvxMemoryDC dc(&measure);
        if (font)
            dc.SetFont(*font);
        // Each line measured alone: the tip is as wide as its widest line
        // and as high as its lines.
        for (const wxString& line : lines) {
            wxCoord lw = 0, lh = 0;
            dc.GetTextExtent(line.empty() ? wxString(" ") : line, &lw, &lh);
            width = std::max(width, int(lw));
        }
        // A fixed 12 pixels per line, matching the drawing loop below. Two lines give 24, plus 8
        // for the margins, and are drawn at 4 and 16.
        height = 12 * std::max<int>(int(lines.size()), 1);
    }
    auto* picture = new qvxBitmap(width + 8, height + 8);
    picture->fillRect(wxColour(255, 255, 255), 0, 0, picture->getWidth(), picture->getHeight(), 1.0f);
    picture->drawBorder(wxColour(0, 0, 0));
    {
        // The inner block ends the device context before the picture is passed to the tip.
        qvxMemoryDC dc(picture);
        if (font)
            dc.SetFont(*font);
        for (size_t i = 0; i < lines.size(); ++i)
            dc.DrawText(lines[i], 4, 4 + 12 * int(i));
    }
    // A skin may place a control at the very end of the coordinate range:
    // the tip's offset must not run past it.
    const wxPoint mouse = ClientToScreen(m_lastMouse);
    // Compared before adding, since a signed overflow would be undefined.
    const wxPoint at(mouse.x > INT_MAX - 25 ? INT_MAX : mouse.x + 25, mouse.y);
    // An open tip is reused whichever control opened it, and this control becomes its owner.
    if (g_pValueTip)
        g_pValueTip->setTip(picture, at, true, this);
    else
        g_pValueTip = new qvxTipWindow(this, picture, at, this);
}
