/*
 * Polls the module for each string's cents and clarity and redraws that string's strobe and cents
 * text, while the button and knob handlers write reference A, mute, noise and target notes to the
 * module's parameters. OnCreatePanelAndControls finds the controls, takes the strobe backdrops and
 * starts the timer last; displayTick then arms it again on both of its ways out. Arrays are
 * indexed n - 1 for string n. The strobe phase is carried from tick to tick, but the readings are
 * fetched afresh. The arrows go through step, which stores a note and lets OnReflectPresetOnGUI
 * read its name back.
 */
#include "CorvaneTrionGui/panels/tools/utl_multi_tuner_gui.h"

#include "CorvaneTrion/params/ids/utl_multi_tunerIds.h"
#include "base/core/qvxSampleUtil.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <string>

// With enough brightness, -7.9 gives "(-7)" and 0.4 gives "(0)"; the empty text wipes an older
// reading once the string grows faint.
wxString qvxStringCentsText(float cents, float brightness)
{
    if (brightness < 0.25f)
        return wxString();
    // Truncated in float first: no cents value makes the int cast undefined.
    const float whole = std::trunc(std::clamp(cents, -1e6f, 1e6f));
    return wxString::Format("(%d)", int(whole));
}

// A clarity of 10 gives 0.3, and about 33.4 or more gives 1. The cents text therefore shows from a
// clarity of about 8.3, where the result reaches 0.25.
float qvxStringBrightness(float clarity)
{
    return std::min(0.03f * clarity, 1.0f);
}

wxBEGIN_EVENT_TABLE(utl_multi_tuner_gui, qvxModulePanel)
    EVT_TIMER(utl_multi_tuner_gui::kTimerId, utl_multi_tuner_gui::OnTimerDisplay)
    EVT_COMMAND_SCROLL(XRCID("IDS_A"), utl_multi_tuner_gui::OnKnobA)
    EVT_BUTTON(XRCID("IDS_SILENCE"), utl_multi_tuner_gui::OnButtonSilence)
    EVT_BUTTON(XRCID("IDS_NOISE"), utl_multi_tuner_gui::OnButtonNoise)
    EVT_BUTTON(XRCID("IDS_UP_1"), utl_multi_tuner_gui::OnButtonUp1)
    EVT_BUTTON(XRCID("IDS_DOWN_1"), utl_multi_tuner_gui::OnButtonDown1)
    EVT_BUTTON(XRCID("IDS_UP_2"), utl_multi_tuner_gui::OnButtonUp2)
    EVT_BUTTON(XRCID("IDS_DOWN_2"), utl_multi_tuner_gui::OnButtonDown2)
    EVT_BUTTON(XRCID("IDS_UP_3"), utl_multi_tuner_gui::OnButtonUp3)
    EVT_BUTTON(XRCID("IDS_DOWN_3"), utl_multi_tuner_gui::OnButtonDown3)
    EVT_BUTTON(XRCID("IDS_UP_4"), utl_multi_tuner_gui::OnButtonUp4)
    EVT_BUTTON(XRCID("IDS_DOWN_4"), utl_multi_tuner_gui::OnButtonDown4)
    EVT_BUTTON(XRCID("IDS_UP_5"), utl_multi_tuner_gui::OnButtonUp5)
    EVT_BUTTON(XRCID("IDS_DOWN_5"), utl_multi_tuner_gui::OnButtonDown5)
    EVT_BUTTON(XRCID("IDS_UP_6"), utl_multi_tuner_gui::OnButtonUp6)
    EVT_BUTTON(XRCID("IDS_DOWN_6"), utl_multi_tuner_gui::OnButtonDown6)
wxEND_EVENT_TABLE()

utl_multi_tuner_gui::utl_multi_tuner_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                         const wxPoint& position)
    : qvxPanelFrame(parent, module, engine, position)
{
}

utl_multi_tuner_gui::~utl_multi_tuner_gui()
{
    // The timer's owner argument only names who receives its events, so the panel itself must
    // delete it; deleting also stops it.
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool utl_multi_tuner_gui::OnCreatePanelAndControls()
{
    QVX_SCOPE("utl_multi_tuner_gui::OnCreatePanelAndControls");
    const bool loaded = loadFace("IDS_UTL_MULTI_TUNER_GUI");
    // Each backdrop is made from the skin before any tick runs, because displayTick lays it over
    // the drawn picture to fade the old bars.
    for (int n = 1; n <= kStrings; ++n) {
        const wxString id = wxString::Format("IDS_STROBE_BITMAP_%d", n);
        qvxStaticBitmap* strobe = lookUp<qvxStaticBitmap>(id.c_str());
        m_pStrobe[n - 1] = strobe;
        if (const qvxBitmap* skin = qvxSkinPicture(strobe))
            m_pStrobeBackground[n - 1] = std::make_unique<qvxBitmap>(*skin);
    }
    m_pA = lookUp<qvxControl>("IDS_A");
    m_pSilence = lookUp<qvxPushButton>("IDS_SILENCE");
    for (int n = 1; n <= kStrings; ++n)
        m_pSayCents[n - 1] = lookUp<qvxStaticText>(wxString::Format("IDS_SAY_CENTS_%d", n).c_str());
    Layout();
    // Started after the lookups, so that a tick finds the control pointers already set. One-shot
    // means that the next tick is armed only when the current one has finished drawing.
    m_pTimer = new wxTimer(this, kTimerId);
    m_pTimer->Start(100, wxTIMER_ONE_SHOT);
    return loaded;
}

void utl_multi_tuner_gui::OnReflectPresetOnGUI()
{
    float a = 0.0f;
    showFloat(m_pA, utl_multi_tunerIds::kReferenceA, a);
    bool b = true;
    getParameterBool(utl_multi_tunerIds::kMute, b);
    if (m_pSilence)
        m_pSilence->setPressed(b, false);
    for (int n = 1; n <= kStrings; ++n) {
        std::string name;
        // The target is written as an int but read here as data, which yields the text that the
        // label shows.
        getParameterData(utl_multi_tunerIds::kTarget[n - 1], name);
        if (auto* say = lookUpOptional<qvxStaticText>(wxString::Format("IDS_SAY_%d", n).c_str())) {
            say->m_text = wxString::FromUTF8(name.c_str());
            say->m_bitmapsReady = true;
            say->refresh(false);
        }
    }
}

void utl_multi_tuner_gui::OnKnobA(wxScrollEvent&)
{
    if (m_pA)
        setParameterFloat(utl_multi_tunerIds::kReferenceA, qvxReferenceA(*m_pA), false);
}

void utl_multi_tuner_gui::OnButtonSilence(wxCommandEvent&)
{
    if (m_pSilence)
        setParameterBool(utl_multi_tunerIds::kMute, m_pSilence->isPressed(), false);
}

void utl_multi_tuner_gui::OnButtonNoise(wxCommandEvent&)
{
    setParameterBool(utl_multi_tunerIds::kNoise, true, false);
}

// n counts from 1 and is not checked, so callers must pass 1..kStrings or the table is read out of
// bounds.
void utl_multi_tuner_gui::step(int n, int32_t by)
{
    int32_t v = 0;
    getParameterInt(utl_multi_tunerIds::kTarget[n - 1], v);
    // A stored target outside the table (a program's "-" or a corrupt
    // value) steps from the nearest end; at an end the step does nothing.
    const int32_t next = std::clamp(v, kLowestNote - 1, kHighestNote + 1) + by;
    // The first clamp bounds v before the addition, so even the largest int cannot overflow; this
    // second one keeps the stored note in 0..95. For example, 96 stepped down gives 95, -7 stepped
    // up gives 0, and 95 stepped up stays 95.
    setParameterInt(utl_multi_tunerIds::kTarget[n - 1], std::clamp(next, kLowestNote, kHighestNote), false);
    OnReflectPresetOnGUI();
}

// The event table passes no string number, so each arrow has a handler of its own that differs
// only in the constants given to step.
void utl_multi_tuner_gui::OnButtonUp1(wxCommandEvent&)
{
    step(1, 1);
}
void utl_multi_tuner_gui::OnButtonDown1(wxCommandEvent&)
{
    step(1, -1);
}
void utl_multi_tuner_gui::OnButtonUp2(wxCommandEvent&)
{
    step(2, 1);
}
void utl_multi_tuner_gui::OnButtonDown2(wxCommandEvent&)
{
    step(2, -1);
}
void utl_multi_tuner_gui::OnButtonUp3(wxCommandEvent&)
{
    step(3, 1);
}
void utl_multi_tuner_gui::OnButtonDown3(wxCommandEvent&)
{
    step(3, -1);
}
void utl_multi_tuner_gui::OnButtonUp4(wxCommandEvent&)
{
    step(4, 1);
}
void utl_multi_tuner_gui::OnButtonDown4(wxCommandEvent&)
{
    step(4, -1);
}
void utl_multi_tuner_gui::OnButtonUp5(wxCommandEvent&)
{
    step(5, 1);
}
void utl_multi_tuner_gui::OnButtonDown5(wxCommandEvent&)
{
    step(5, -1);
}
void utl_multi_tuner_gui::OnButtonUp6(wxCommandEvent&)
{
    step(6, 1);
}
void utl_multi_tuner_gui::OnButtonDown6(wxCommandEvent&)
{
    step(6, -1);
}

void utl_multi_tuner_gui::OnTimerDisplay(wxTimerEvent&)
{
    displayTick();
}

void utl_multi_tuner_gui::displayTick()
{
    // An inactive module is only looked at once a second and nothing is redrawn. The timer must be
    // armed before this return too, or the display would never wake again.
    if (!moduleIsActive()) {
        if (m_pTimer)
            m_pTimer->Start(1000, wxTIMER_ONE_SHOT);
        return;
    }
    for (int n = 1; n <= kStrings; ++n) {
        float cents = 0.0f, clarity = 0.0f;
        getParameterFloat(utl_multi_tunerIds::kCents[n - 1], cents);
        getParameterFloat(utl_multi_tunerIds::kClarity[n - 1], clarity);
        // Needed before the text is made: std::clamp lets a NaN through, and qvxStringCentsText
        // casts the result to int.
        cents = qvxSanitizedFloat(cents);
        clarity = qvxSanitizedFloat(clarity);
        qvxStaticBitmap* strobe = m_pStrobe[n - 1];
        qvxBitmap* display = strobe ? strobe->composed().get() : nullptr;
        if (!display || !display->isUsable() || display->getWidth() <= 0)
            continue;
        const int W = display->getWidth(), H = display->getHeight();
        display->blit(m_pStrobeBackground[n - 1].get(), 0, 0, 0.75f);
        // The bars move by one pixel per cent each tick, right when sharp and left when flat, and
        // stand still when in tune. They are 30 pixels apart, so a shift of 30 leaves the pattern
        // looking the same: -10 plus 25 gives 15, wrapped to -15. For readings within 30 cents
        // either way, one shift keeps the phase in -60..0.
        float p = m_fStrobeOffset[n - 1] + cents;
        if (p < -60.0f)
            p += 30.0f;
        if (p > 0.0f)
            p -= 30.0f;
        // A reading far out of reason is not wrapped back by one step: the
        // phase restarts, so the int cast below stays defined.
        if (!(std::fabs(p) < 1e6f))
            p = 0.0f;
        m_fStrobeOffset[n - 1] = p;
        const float k = qvxStringBrightness(clarity);
        const wxColour bar(qvxToByte(255.0f * k), qvxToByte(66.0f * k), qvxToByte(66.0f * k));
        // With p at -20 the bars start at -20, 10, 40 and so on up to 250, each 15 pixels wide. A
        // phase at or below 0 leaves no gap at the left edge when the pattern wraps.
        for (int i = 0; i < 10; ++i) {
            const int x = int(30.0f * float(i) + p);
            display->fillRectClipped(bar, x, 6, x + 15, 20, 3, 3, W - 3, H - 3);
        }
        if (qvxStaticText* say = m_pSayCents[n - 1]) {
            say->m_text = qvxStringCentsText(cents, k);
            say->m_bitmapsReady = true;
            say->refresh(false);
        }
        // Refresh only marks the control as needing a repaint; Update paints it now instead of
        // waiting for the event loop.
        strobe->Refresh(false);
        strobe->Update();
    }
    if (m_pTimer)
        m_pTimer->Start(100, wxTIMER_ONE_SHOT);
}
