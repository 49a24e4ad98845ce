/*
 * Turns vertical pointer movement into a value and draws it by rotating skin layers. A press or
 * double click starts the timer; each tick runs processMotion, which updates the velocity, steps
 * the position, stores the value and queues a scroll event for the parent, until the knob is
 * released and at rest. Steps are taken in curve space, so curve and inverseCurve must stay exact
 * inverses. Whole-number mode has no inertia and reports only changes of the number.
 */
#include "widgets/controls/qvxKnob.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"
#include "base/message/qvxMessage.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxKnob, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxKnobXmlHandler, wxXmlResourceHandler);

wxBEGIN_EVENT_TABLE(qvxKnob, qvxControl)
    EVT_TIMER(qvxKnob::kTimerId, qvxKnob::OnTimer)
wxEND_EVENT_TABLE()

qvxKnob::qvxKnob()
{
    resetKnob();
}

qvxKnob::qvxKnob(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                 const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    resetKnob();
}

qvxKnob::~qvxKnob()
{
    // Ticks are stopped first, so none can arrive while the layers are being released.
    m_timer.Stop();
    // Layers go in reverse member order.
    m_pHandleMax.reset();
    m_pHandleMin.reset();
    m_pRotateShadow.reset();
    m_pOverlay.reset();
    m_pRotate.reset();
    m_pBack.reset();
}

void qvxKnob::resetKnob()
{
    // The id must match the event table entry, or OnTimer is not reached.
    m_timer.SetOwner(this, kTimerId);
    ValuePrintf = "%.02f %s";
    m_lastSentInteger = kNothingSent;
    m_velocity = 0.0f;
    m_gliding = false;
}

// --- curve and value ----------------------------------------------------------

float qvxKnob::curve(float p) const
{
    // Keeps 0 at 0 and 1 at 1 and lifts what lies between: with fLog = 2, p = 0.5 becomes ln(4.19)
    // / 2, about 0.72.
    return fLog > 0.0f ? std::log(p * (std::exp(fLog) - 1.0f) + 1.0f) / fLog : p;
}

float qvxKnob::inverseCurve(float x) const
{
    // Written as a negation so that a NaN fLog also counts as no curve.
    if (!(fLog > 0.0f))
        return x;
    // The clamp is what stops a drag at the ends of the range when a curve is in use.
    return std::clamp((std::exp(x * fLog) - 1.0f) / (std::exp(fLog) - 1.0f), 0.0f, 1.0f);
}

void qvxKnob::setMovementWeight(float x)
{
    // The cap is reached at x = 0.875. It keeps the decay factor 0.9 * W in processMotion below 1
    // and the drag share 1.1 - W above 0; otherwise the knob would speed up by itself or ignore
    // the pointer.
    MOVEMENT_WEIGHT = std::min(1.2f * x, 1.05f);
}

float qvxKnob::shownValue() const
{
    // Rounds to the nearest whole number with halves going down: 2.5 shows 2 and 2.6 shows 3.
    // OnLUpControl relies on this when it parks the value at n + 0.5.
    if (INTEGER_LOCKED)
        return std::ceil(fValue - 0.5f);
    if (qvxCtrlHeld())
        return std::ceil(fValue - 0.00001f);
    return fValue;
}

// --- timer --------------------------------------------------------------------

void qvxKnob::useManualClock(bool manual)
{
    m_manualClock = manual;
    if (manual)
        m_timer.Stop();
}

void qvxKnob::startTimer()
{
    if (m_timerRunning)
        return;
    // Set under the manual clock too, so the running state means the same whether the timer or a
    // caller drives tick.
    m_timerRunning = true;
    if (!m_manualClock)
        m_timer.Start(kTickMilliseconds, wxTIMER_CONTINUOUS);
}

void qvxKnob::stopTimer()
{
    m_timerRunning = false;
    m_timer.Stop();
}

void qvxKnob::OnTimer(wxTimerEvent&)
{
    tick();
}

void qvxKnob::tick()
{
    processMotion(qvxPointerPosition().y, wxGetKeyState(WXK_SHIFT));
    // After release the knob coasts until its velocity is negligible. In whole-number mode the
    // velocity is already 0, so the first tick after release stops the timer.
    if (!m_mouseDown && !m_gliding && std::fabs(m_velocity) < 0.001f) {
        m_velocity = 0.0f;
        stopTimer();
    }
}

// --- mouse --------------------------------------------------------------------

void qvxKnob::OnLDownControl(wxMouseEvent&)
{
    // Records the starting height, so the first tick measures movement from the press and not from
    // an earlier drag.
    m_lastMouseY = qvxPointerPosition().y;
    startTimer();
}

void qvxKnob::OnLUpControl(wxMouseEvent&)
{
    // Only whole-number mode settles on release; otherwise the remaining velocity runs out through
    // the timer.
    if (!integerMode())
        return;
    // A release before the first tick has reported nothing yet: snap to the
    // whole number the knob stands on rather than to the "nothing sent" mark.
    int32_t n = m_lastSentInteger;
    if (n == kNothingSent) {
        const float v = m_reversed ? positionToValue(1.0f - getPosition()) : fValue;
        n = int32_t(std::clamp(std::max(std::min(std::floor(v), std::floor(fMax)), std::ceil(fMin)), -1e9f, 1e9f));
    }
    // The offset suits the rounding in shownValue: for n = 3, 3.5 - 0.5 and 3.00001 - 0.00001 both
    // round up to 3.
    setValue(float(n) + (INTEGER_LOCKED ? 0.5f : 0.00001f));
    refresh(false);
}

void qvxKnob::OnDoubleClickControl(wxMouseEvent&)
{
    // A default this large marks a knob without one, so a double click does nothing.
    if (m_defaultValue >= 1e18f)
        return;
    m_gliding = true;
    m_glideTarget = m_defaultValue;
    startTimer();
}

void qvxKnob::processMotion(int pointerY, bool shift)
{
    const bool whole = integerMode();
    // Screen y grows downwards, so moving up is positive; without inertia or a scale, 100 pixels
    // cover the whole travel.
    float a = 0.01f * float(m_lastMouseY - pointerY);
    m_lastMouseY = pointerY;
    // Scales the drag to the number of values, so a step takes a similar hand movement in any
    // range: for 0 to 9, 10 pixels give 0.1 * 5 / 10 = 0.05. The lower bound of 1 prevents
    // division by zero.
    if (whole)
        a = a * 5.0f / std::max(std::fabs(fMax + 1.0f - fMin), 1.0f);
    if (shift)
        a *= 0.1f;
    if (!m_mouseDown)
        a = 0.0f;

    const float W = MOVEMENT_WEIGHT;
    // The old velocity decays and the new movement is mixed in. With W = 0.5, velocity 0.1 and a =
    // 0.02 the result is 0.045 + 0.012 = 0.057.
    float v = m_velocity * 0.9f * W;
    // A released knob is slowed a second time; with W = 0.5 a velocity of 0.1 falls to about 0.02
    // in one tick.
    if (!m_mouseDown && !m_gliding)
        v *= 0.9f * W;
    v += (1.1f - W) * a;
    m_velocity = whole ? a : v;

    const float d = curve(getPosition());
    float step = m_velocity;
    if (m_gliding) {
        // A glide closes 40 percent of the remaining gap per tick, 0.5 then 0.3 then 0.18, and
        // lands exactly once the gap is under 0.005. Whole-number mode jumps there in one tick.
        // The glide step replaces any drag movement.
        const float g = curve(valueToPosition(m_glideTarget)) - d;
        if (whole || std::fabs(g) < 0.005f) {
            m_gliding = false;
            step = g;
        } else {
            step = 0.4f * g;
        }
        m_velocity = step;
    }
    if (whole)
        m_velocity = 0.0f;

    float p = inverseCurve(d + step);
    // The position was worked out in the knob's mirrored direction, so it is turned back before
    // becoming a value.
    if (m_reversed)
        p = 1.0f - p;
    const float value = positionToValue(p);
    setValue(value);
    refresh(false);

    if (whole) {
        const float shown = m_reversed ? positionToValue(1.0f - getPosition()) : fValue;
        const float n = std::max(std::min(std::floor(shown), std::floor(fMax)), std::ceil(fMin));
        // Converting a NaN or an out-of-range float to an integer is undefined, hence the finite
        // test and the limits.
        const int32_t sent = std::isfinite(n) ? int32_t(std::clamp(n, -1e9f, 1e9f)) : 0;
        // Without this return the parent would receive the same number at each tick; outside
        // whole-number mode an event is queued per tick even if nothing changed.
        if (sent == m_lastSentInteger)
            return;
        m_lastSentInteger = sent;
    }
    if (wxWindow* parent = GetParent()) {
        wxScrollEvent event = valueEvent(value);
        // Queued, so the parent's handler runs after this tick has finished; sendValueEvent
        // instead runs it before returning.
        parent->GetEventHandler()->AddPendingEvent(event);
    }
}

wxScrollEvent qvxKnob::valueEvent(float v)
{
    // The limit is the largest float that still fits an int. The conversion drops the fraction, so
    // 0.7 is sent as 0.
    const float clamped = std::isfinite(v) ? std::clamp(v, -2147483520.0f, 2147483520.0f) : 0.0f;
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, GetId(), int(clamped), 0);
    event.SetEventObject(this);
    return event;
}

void qvxKnob::sendValueEvent()
{
    if (wxWindow* parent = GetParent()) {
        wxScrollEvent event = valueEvent(fValue);
        parent->GetEventHandler()->ProcessEvent(event);
    }
}

// --- skin layers ----------------------------------------------------------------

wxString qvxKnob::layerPath(const char* pattern) const
{
    // The pattern must take the data folder, the bitmap path and the type number in that order.
    return wxString::Format(pattern, wxString::FromUTF8(qvxDataFolder().c_str()), BITMAP_PATH, Type);
}

std::shared_ptr<qvxBitmap> qvxKnob::loadLayer(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return nullptr;
    auto layer = std::make_shared<qvxBitmap>(path, qvxBitmap::kAnyType);
    return layer->isUsable() && layer->getWidth() > 0 ? layer : nullptr;
}

bool qvxKnob::loadBitmaps()
{
    // A skin without its layers is tried once: the paint handler asks again
    // at every paint and would repeat the message each time.
    if (m_pBack || m_pRotate || m_pOverlay || m_pRotateShadow || m_layersTried)
        return false;
    m_layersTried = true;
    m_pHandleMin = loadLayer(layerPath("%s/%s/knob_handle_min_%d.png"));
    m_pHandleMax = loadLayer(layerPath("%s/%s/knob_handle_max_%d.png"));
    const wxString back = layerPath("%s/%s/knob_back_%d.png");
    const wxString rotate = layerPath("%s/%s/knob_rotate_%d.png");
    const wxString overlay = layerPath("%s/%s/knob_overlay_%d.png");
    m_pBack = loadLayer(back);
    m_pRotate = loadLayer(rotate);
    m_pOverlay = loadLayer(overlay);
    m_pRotateShadow = loadLayer(layerPath("%s/%s/knob_rotateshadow_%d.png"));
    // While a window is being built its one message names each missing
    // layer; a knob made on its own says so itself.
    bool collected = true;
    auto collect = [&collected](const std::shared_ptr<qvxBitmap>& layer, const wxString& path) {
        // The call stands before the &&, so a layer is still offered for collection after an
        // earlier one was refused.
        if (!layer)
            collected = qvxCollectMissingSkinFile(path.utf8_string()) && collected;
    };
    collect(m_pBack, back);
    collect(m_pRotate, rotate);
    collect(m_pOverlay, overlay);
    if (!collected)
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Missing knob bitmaps for id %d", Type);
    // Without the turning layer the size stays open and the paint handler
    // takes the window's size; the plate alone is then drawn.
    if (m_pRotate) {
        // The turning layer is stored at twice the shown size: 128 pixels give a control 64 wide.
        m_controlWidth = m_pRotate->getWidth() / 2;
        m_controlHeight = m_pRotate->getHeight() / 2;
    }
    return true;
}

void qvxKnob::applyHSLModifiers()
{
    if (!m_pRotate || !m_pOverlay)
        return;
    // The layers' own pixels are changed. Lightness reaches only the turning layer, where
    // m_lightness = 0 means a factor of 1.
    m_pRotate->modifyHSL(m_hue, m_saturation, 0.0f, m_lightness + 1.0f);
    m_pOverlay->modifyHSL(m_hue, m_saturation, 0.0f, 1.0f);
}

bool qvxKnob::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    qvxBitmap& c = *m_pComposed;
    if (m_pBack && m_opacity == 1.0f)
        c.blitRect(m_pBack.get(), 0, 0, m_pBack->getWidth(), m_pBack->getHeight(), 0, 0, 1.0f);

    // Going through shownValue makes the picture stand on whole numbers in locked mode and while
    // Ctrl is held.
    const float p = valueToPosition(shownValue());
    const float k = curve(p);
    const float angle = positionToAngle(p);
    // The rotation is skipped unless the turning layer is exactly twice the composed size.
    if (m_pRotate && m_pOverlay && m_pRotate->getWidth() / 2 == c.getWidth() &&
        m_pRotate->getHeight() / 2 == c.getHeight())
        c.drawRotated(m_pRotate, m_pOverlay, m_pRotateShadow, 3.926875f - angle, m_opacity);

    if (m_pHandleMin && m_pHandleMax && std::isfinite(angle)) {
        const float W = float(m_controlWidth);
        // The handle's centre circles at 65 percent of the half width: W = 64 gives radius 20.8,
        // and angle 0 puts it at (52.8, 32). The sine is subtracted because y grows downwards.
        const float R = 0.65f * W / 2.0f;
        const float x = W / 2.0f + R * std::cos(angle);
        const float y = W / 2.0f - R * std::sin(angle);
        const int w = m_pHandleMin->getWidth(), h = m_pHandleMin->getHeight();
        // Both layers must cover the rectangle; blendLayers clips to the buffer.
        const int bw = std::min(w, m_pHandleMax->getWidth()), bh = std::min(h, m_pHandleMax->getHeight());
        blendLayers(m_pComposed, m_pHandleMax, m_pHandleMin, int(x - float(w / 2)), int(y - float(h / 2)), bw, bh,
                    std::clamp(k, 0.0f, 1.0f), m_opacity);
    }
    return true;
}

// --- XRC ------------------------------------------------------------------------

bool qvxKnobXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxKnob");
}

wxObject* qvxKnobXmlHandler::DoCreateResource()
{
    // An instance supplied by the caller is reused, otherwise a new knob is made; Create then
    // builds the window before any setting is applied.
    XRC_MAKE_INSTANCE(knob, qvxKnob)
    knob->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                 GetName());
    if (HasParam("fLog"))
        knob->fLog = number("fLog");
    if (HasParam("fMin"))
        knob->setMin(number("fMin"));
    if (HasParam("fMax"))
        knob->setMax(number("fMax"));
    if (HasParam("fValue"))
        knob->setDefaultValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        knob->setBitmapPath(text("BITMAP_PATH"));
    if (HasParam("Type"))
        knob->setType(int(integer("Type")));
    if (HasParam("ValuePrintf"))
        knob->setValuePrintf(text("ValuePrintf"));
    if (HasParam("Unit"))
        knob->Unit = text("Unit");
    if (HasParam("INTEGER_LOCKED"))
        knob->INTEGER_LOCKED = flag("INTEGER_LOCKED");
    if (HasParam("HSL_MODIFIERS"))
        knob->setHSLModifiers(text("HSL_MODIFIERS"));
    if (HasParam("qvxToolTip"))
        knob->setToolTip(text("qvxToolTip"), false);
    if (HasParam("midiAware"))
        knob->midiAware = flag("midiAware");
    if (HasParam("MOVEMENT_WEIGHT"))
        knob->setMovementWeight(number("MOVEMENT_WEIGHT"));
    SetupWindow(knob);
    // A knob the skin gives no size takes its layers' size.
    knob->SetInitialSize(GetSize());
    knob->adjustBackgroundColour();
    return knob;
}
