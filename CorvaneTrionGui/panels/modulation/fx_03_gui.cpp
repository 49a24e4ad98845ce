/*
 * Links the sweep panel's knobs and its two shape buttons to the module. The knobs follow the
 * plain pattern of one pointer and one parameter, sent by a scroll and shown by a refresh. The
 * buttons differ: both stand for the single boolean kSine, so a click on either writes that
 * parameter with its own fixed value, and a refresh derives both button states from one read.
 * Creation has to fill the pointers before either path is used.
 */
#include "CorvaneTrionGui/panels/modulation/fx_03_gui.h"

#include "CorvaneTrion/params/ids/fx_03Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// Knobs arrive as scroll events and the shape buttons as button events, so the two groups need
// different macros and handler signatures.
wxBEGIN_EVENT_TABLE(fx_03_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_FROM_FREQ"), fx_03_gui::OnKnobFromFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_TO_FREQ"), fx_03_gui::OnKnobToFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_RATE"), fx_03_gui::OnKnobRate)
    EVT_COMMAND_SCROLL(XRCID("IDS_FEEDBACK"), fx_03_gui::OnKnobFeedback)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), fx_03_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_COLORING_AMOUNT"), fx_03_gui::OnKnobColoringAmount)
    EVT_COMMAND_SCROLL(XRCID("IDS_STEREO"), fx_03_gui::OnKnobStereo)
    EVT_BUTTON(XRCID("IDS_SINE"), fx_03_gui::OnButtonSine)
    EVT_BUTTON(XRCID("IDS_RAMP"), fx_03_gui::OnButtonRamp)
wxEND_EVENT_TABLE()

bool fx_03_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FX_03_GUI");
    m_pFromFreq = lookUp<qvxControl>("IDS_FROM_FREQ");
    m_pToFreq = lookUp<qvxControl>("IDS_TO_FREQ");
    m_pRate = lookUp<qvxControl>("IDS_RATE");
    m_pFeedback = lookUp<qvxControl>("IDS_FEEDBACK");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    // The face's colouring amount is the parameter kFilterAmount; the two names differ, but the
    // refresh and the handler agree on the pair.
    m_pColoringAmount = lookUp<qvxControl>("IDS_COLORING_AMOUNT");
    m_pStereo = lookUp<qvxControl>("IDS_STEREO");
    m_pSine = lookUp<qvxPushButton>("IDS_SINE");
    m_pRamp = lookUp<qvxPushButton>("IDS_RAMP");
    return loaded;
}

void fx_03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pFromFreq, fx_03Ids::kFromFrequency, value);
    showFloat(m_pToFreq, fx_03Ids::kToFrequency, value);
    showFloat(m_pRate, fx_03Ids::kLfoRate, value);
    showFloat(m_pFeedback, fx_03Ids::kFeedback, value);
    showFloat(m_pDepth, fx_03Ids::kDepth, value);
    showFloat(m_pColoringAmount, fx_03Ids::kFilterAmount, value);
    showFloat(m_pStereo, fx_03Ids::kStereoWidth, value);
    // Starts as sine, which is what the buttons show if the read leaves the variable untouched.
    bool sine = true;
    getParameterBool(fx_03Ids::kSine, sine);
    // The pair is set from one value and its negation, so a refresh cannot leave both pressed or
    // both released: with kSine false, sine is released and ramp pressed. Each button is tested
    // separately, so one missing from the face does not stop the other.
    if (m_pSine)
        m_pSine->setPressed(sine, false);
    if (m_pRamp)
        m_pRamp->setPressed(!sine, false);
}

void fx_03_gui::OnKnobFromFreq(wxScrollEvent&)
{
    sendKnob(m_pFromFreq, fx_03Ids::kFromFrequency);
}

void fx_03_gui::OnKnobToFreq(wxScrollEvent&)
{
    sendKnob(m_pToFreq, fx_03Ids::kToFrequency);
}

void fx_03_gui::OnKnobRate(wxScrollEvent&)
{
    sendKnob(m_pRate, fx_03Ids::kLfoRate);
}

void fx_03_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, fx_03Ids::kFeedback);
}

void fx_03_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, fx_03Ids::kDepth);
}

void fx_03_gui::OnKnobColoringAmount(wxScrollEvent&)
{
    sendKnob(m_pColoringAmount, fx_03Ids::kFilterAmount);
}

void fx_03_gui::OnKnobStereo(wxScrollEvent&)
{
    sendKnob(m_pStereo, fx_03Ids::kStereoWidth);
}

void fx_03_gui::OnButtonSine(wxCommandEvent&)
{
    // The third argument is the value this button stands for, true for sine.
    sendRadio(m_pSine, fx_03Ids::kSine, true, true);
}

void fx_03_gui::OnButtonRamp(wxCommandEvent&)
{
    // Ramp has no parameter of its own: it writes false to kSine, the value for which the refresh
    // presses this button.
    sendRadio(m_pRamp, fx_03Ids::kSine, false, true);
}
