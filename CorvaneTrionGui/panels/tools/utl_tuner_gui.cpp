/*
 * Reads note, cents and clarity from the module on a one-shot timer and draws them as a needle
 * meter and a moving strobe. displayTick measures how far the pitch jumped since the last tick and
 * hands that to drawMeter and drawStrobe, which use it with the previous clarity to decide whether
 * the note name is steady enough to show. The last readings are stored only after both have drawn.
 * The needle's smoothing and the strobe's phase also live on between ticks. The free functions at
 * the top hold the meter's geometry and the bitmap checks.
 */
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"

#include "CorvaneTrion/params/ids/utl_tunerIds.h"
#include "base/core/qvxSampleUtil.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"

#include <wx/xrc/xmlres.h>

#include <cmath>

namespace {

// A display bitmap that has been composed once and can be drawn on.
qvxBitmap* displayOf(qvxStaticBitmap* c)
{
    if (!c)
        return nullptr;
    // Both sides must be positive before anything is drawn. A null result makes displayTick skip
    // this picture only; the other one is still drawn.
    qvxBitmap* b = c->composed().get();
    return b && b->isUsable() && b->getWidth() > 0 && b->getHeight() > 0 ? b : nullptr;
}

}  // namespace

// A picture of 1 by 1 counts as no skin and gives null, so callers then make no backdrop from it.
const qvxBitmap* qvxSkinPicture(qvxStaticBitmap* c)
{
    if (!c || !c->m_pImage || !c->m_pImage->isUsable())
        return nullptr;
    const qvxBitmap* p = c->m_pImage.get();
    return p->getWidth() > 1 || p->getHeight() > 1 ? p : nullptr;
}

float qvxReferenceA(const qvxControl& knob)
{
    return wholeReading(knob);
}

// Screen y grows downward, so -90 degrees points straight up, and that is where 0 cents lands. At
// 50 cents the angle is 72.5 - 90 = -17.5 degrees, leaning far right; at -50 it is -162.5, the
// mirror image. The result is in radians.
float qvxTunerAngle(float cents)
{
    const float degrees = 1.45f * cents - 90.0f;
    return degrees * 3.1415f * 2.0f / 360.0f;
}

// The pivot is at the middle of the width, 5 pixels above the bottom. On a 200 by 100 picture, 0
// cents at radius 90 gives about (100, 5).
void qvxTunerPoint(int width, int height, float angle, float radius, float* x, float* y)
{
    *x = float(width / 2) + radius * std::cos(angle);
    *y = float(height - 5) + radius * std::sin(angle);
}

wxBEGIN_EVENT_TABLE(utl_tuner_gui, qvxModulePanel)
    EVT_TIMER(utl_tuner_gui::kTimerId, utl_tuner_gui::OnTimerDisplay)
    EVT_COMMAND_SCROLL(XRCID("IDS_A"), utl_tuner_gui::OnKnobA)
    EVT_BUTTON(XRCID("IDS_SILENCE"), utl_tuner_gui::OnButtonSilence)
    EVT_BUTTON(XRCID("IDS_NOISE"), utl_tuner_gui::OnButtonNoise)
wxEND_EVENT_TABLE()

utl_tuner_gui::utl_tuner_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                             const wxPoint& position)
    : qvxPanelFrame(parent, module, engine, position),
      m_pFonts(std::make_unique<qvxFontBunch>(wxString()))
{
}

utl_tuner_gui::~utl_tuner_gui()
{
    // Deleting the timer stops it: no tick reaches a half-destroyed panel.
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool utl_tuner_gui::OnCreatePanelAndControls()
{
    QVX_SCOPE("utl_tuner_gui::OnCreatePanelAndControls");
    const bool loaded = loadFace("IDS_UTL_TUNER_GUI");
    m_pGraph = lookUp<qvxStaticBitmap>("IDS_GRAPH_BITMAP");
    if (const qvxBitmap* skin = qvxSkinPicture(m_pGraph)) {
        m_pGraphBackground = std::make_unique<qvxBitmap>(*skin);
        // The cents scale: a tick every 10 cents out to 50, none at 0.
        for (int d = -50; d <= 50; d += 10) {
            if (d == 0)
                continue;
            const float a = qvxTunerAngle(float(d));
            float x0, y0, x1, y1;
            qvxTunerPoint(m_pGraphBackground->getWidth(), m_pGraphBackground->getHeight(), a, 84.0f, &x0, &y0);
            qvxTunerPoint(m_pGraphBackground->getWidth(), m_pGraphBackground->getHeight(), a, 91.0f, &x1, &y1);
            // The scale goes into the backdrop rather than the display, so it is drawn once and
            // comes back with each blit in drawMeter.
            m_pGraphBackground->drawLine(x0, y0, x1, y1, wxColour(64, 64, 64), 0.5f);
        }
    }
    m_pStrobe = lookUp<qvxStaticBitmap>("IDS_STROBE_BITMAP");
    if (const qvxBitmap* skin = qvxSkinPicture(m_pStrobe))
        m_pStrobeBackground = std::make_unique<qvxBitmap>(*skin);
    m_pA = lookUp<qvxControl>("IDS_A");
    m_pSilence = lookUp<qvxPushButton>("IDS_SILENCE");
    m_pNoise = lookUp<qvxPushButton>("IDS_NOISE");
    Layout();
    // Created last, when the controls and backdrops that a tick uses are in place.
    m_pTimer = new wxTimer(this, kTimerId);
    m_pTimer->Start(100, wxTIMER_ONE_SHOT);
    return loaded;
}

void utl_tuner_gui::OnReflectPresetOnGUI()
{
    float a = 0.0f;
    showFloat(m_pA, utl_tunerIds::kReferenceA, a);
    bool b = true;
    getParameterBool(utl_tunerIds::kMute, b);
    if (m_pSilence)
        m_pSilence->setPressed(b, false);
    // The noise button is always shown released here; its parameter is not read back.
    if (m_pNoise)
        m_pNoise->setPressed(false, false);
}

void utl_tuner_gui::OnKnobA(wxScrollEvent&)
{
    if (m_pA)
        setParameterFloat(utl_tunerIds::kReferenceA, qvxReferenceA(*m_pA), false);
}

void utl_tuner_gui::OnButtonSilence(wxCommandEvent&)
{
    if (m_pSilence)
        setParameterBool(utl_tunerIds::kMute, m_pSilence->isPressed(), false);
}

void utl_tuner_gui::OnButtonNoise(wxCommandEvent&)
{
    setParameterBool(utl_tunerIds::kNoise, true, false);
}

void utl_tuner_gui::OnTimerDisplay(wxTimerEvent&)
{
    displayTick();
}

std::string utl_tuner_gui::noteName(int32_t note)
{
    // The order matters: the note is written first, and the name read next is the one for that
    // note. Asking for a name therefore changes a module parameter.
    setParameterInt(utl_tunerIds::kPendingNote, note, false);
    std::string name;
    getParameterData(utl_tunerIds::kNoteName, name);
    return name;
}

void utl_tuner_gui::displayTick()
{
    if (!moduleIsActive()) {
        if (m_pTimer)
            m_pTimer->Start(1000, wxTIMER_ONE_SHOT);
        return;
    }
    int32_t note = 0;
    float cents = 0.0f, clarity = 0.0f;
    getParameterInt(utl_tunerIds::kNoteIndex, note);
    getParameterFloat(utl_tunerIds::kCents, cents);
    getParameterFloat(utl_tunerIds::kClarity, clarity);
    // A reading that is no number would stick in the smoothed needle and the
    // strobe's phase for good: it reads as the stored-float rule says.
    cents = qvxSanitizedFloat(cents);
    clarity = qvxSanitizedFloat(clarity);
    // In float: a note index far outside the table must not overflow.
    const float jump = std::fabs(float(note) * 100.0f + cents - float(m_iLastNote) * 100.0f - m_fLastCents);
    // jump is the pitch change in cents across note borders: from note 40 at +45 to note 41 at -48
    // it is 7, not 93, so sliding into the next note does not count as a leap.
    if (qvxBitmap* display = displayOf(m_pGraph)) {
        drawMeter(*display, note, cents, clarity, jump);
        m_pGraph->Refresh(false);
        m_pGraph->Update();
    }
    if (qvxBitmap* display = displayOf(m_pStrobe)) {
        drawStrobe(*display, note, cents, clarity, jump);
        m_pStrobe->Refresh(false);
        m_pStrobe->Update();
    }
    // Stored after both drawings, because they compare against the previous clarity. Set any
    // earlier, the test for two clear readings in a row would look at the same reading twice.
    m_fLastCents = cents;
    m_iLastNote = note;
    m_fLastClarity = clarity;
    if (m_pTimer)
        m_pTimer->Start(100, wxTIMER_ONE_SHOT);
}

void utl_tuner_gui::drawMeter(qvxBitmap& display, int32_t note, float cents, float clarity, float jump)
{
    const int W = display.getWidth(), H = display.getHeight();
    // The previous picture fades to a quarter: a moving needle leaves a trail.
    display.blit(m_pGraphBackground.get(), 0, 0, 0.75f);
    // A steady pitch draws the needle at 0.5, a jump of 10 cents at 0.2, and from about 17 cents
    // it vanishes, so wild readings leave no mark. The negated test also turns a NaN into 0.
    float opacity = 0.5f - 0.03f * jump;
    if (!(opacity > 0.0f))
        opacity = 0.0f;
    // Each tick moves the needle a quarter of the way to the reading: from 0 towards a steady 20
    // it goes 5, 8.75, 11.56. This runs even when the needle is invisible, so it reappears near
    // the current pitch.
    m_fNeedleCents = 0.25f * cents + 0.75f * m_fNeedleCents;
    const float a = qvxTunerAngle(m_fNeedleCents);
    float x0, y0, x1, y1;
    qvxTunerPoint(W, H, a, 16.0f, &x0, &y0);
    qvxTunerPoint(W, H, a, 90.0f, &x1, &y1);
    display.drawLine(x0, y0, x1, y1, wxColour(0, 0, 0), opacity);
    // The name needs two clear readings in a row and less than 90 cents between them, which keeps
    // a single stray reading from flashing a wrong note.
    if (clarity > 1.5f && m_fLastClarity > 1.5f && jump < 90.0f) {
        const std::string name = noteName(note);
        if (wxFont* font = m_pFonts->getFont(14, false)) {
            qvxMemoryDC dc(&display);
            dc.SetFont(*font);
            dc.DrawText(wxString::FromUTF8(name.c_str()), W / 2 - 7, H - 16);
        }
    }
}

void utl_tuner_gui::drawStrobe(qvxBitmap& display, int32_t note, float cents, float clarity, float jump)
{
    const int W = display.getWidth(), H = display.getHeight();
    display.blit(m_pStrobeBackground.get(), 0, 0, 0.75f);
    wxColour bar(150, 70, 70);
    // Stricter than the meter, with a limit of 50 cents. Only such readings brighten the bars and
    // set their speed; otherwise the bars keep the dull colour chosen above.
    if (clarity > 1.5f && m_fLastClarity > 1.5f && jump < 50.0f) {
        bar = wxColour(255, 66, 66);
        const std::string name = noteName(note);
        if (wxFont* font = m_pFonts->getFont(30, true)) {
            qvxMemoryDC dc(&display);
            dc.SetFont(*font);
            dc.SetTextForeground(bar);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            dc.DrawText(wxString::FromUTF8(name.c_str()), 10, 10);
        }
        m_fStrobeOffset += 0.5f * cents;
        // Remembered for the unclear ticks. After 20 cents at clarity 3 the bars move 10 pixels on
        // this tick, then 0.125 * 20 * 0.5 * 3 / 1.5 = 2.5 pixels on each unclear one.
        m_fStrobeCents = cents;
        m_fStrobeClarity = clarity;
    } else {
        // Between clear readings the bars drift on at an eighth of the last
        // clear speed, weighted by how clear it was.
        m_fStrobeOffset += 0.125f * m_fStrobeCents * 0.5f * m_fStrobeClarity / 1.5f;
    }
    // Bars are 60 pixels apart, so a shift of 60 does not show: -125 becomes -65 and the pattern
    // looks unbroken.
    if (m_fStrobeOffset < -120.0f)
        m_fStrobeOffset += 60.0f;
    if (m_fStrobeOffset > 0.0f)
        m_fStrobeOffset -= 60.0f;
    // Far off readings are wrapped once a tick; the phase is kept where an
    // int holds it, so the cast below stays defined.
    if (!(std::fabs(m_fStrobeOffset) < 1e6f))
        m_fStrobeOffset = 0.0f;
    // A phase of -65 puts the bars at -65, -5, 55 and so on up to 475; those starting left of the
    // picture depend on the clipped fill.
    for (int i = 0; i < 10; ++i) {
        const int x = int(m_fStrobeOffset + 60.0f * float(i));
        display.fillRectClipped(bar, x, 50, x + 15, 60, 3, 3, W - 3, H - 3);
    }
}
