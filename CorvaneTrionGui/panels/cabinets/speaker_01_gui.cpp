/*
 * Shows a speaker cabinet's state on three buttons and opens a settings page from each. The
 * reflection turns the stored speaker count and microphone into picture numbers and the box size
 * into a tip, while the bass, treble and stress knobs show their values directly. The page buttons
 * all go through openPage, which reads the panel back after the page. The stress knobs send their
 * value and then restart the fade.
 */
#include "CorvaneTrionGui/panels/cabinets/speaker_01_gui.h"

#include "CorvaneTrion/params/ids/speaker_01Ids.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <mutex>

wxBEGIN_EVENT_TABLE(speaker_01_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), speaker_01_gui::OnKnobDrive)
    EVT_BUTTON(XRCID("IDS_CABINET"), speaker_01_gui::OnButtonCabinet)
    EVT_BUTTON(XRCID("IDS_SPEAKERS"), speaker_01_gui::OnButtonSpeakers)
    EVT_BUTTON(XRCID("IDS_MICROPHONE"), speaker_01_gui::OnButtonMicrophone)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), speaker_01_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), speaker_01_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_TYPE_A"), speaker_01_gui::OnKnobTypeA)
    EVT_COMMAND_SCROLL(XRCID("IDS_TYPE_B"), speaker_01_gui::OnKnobTypeB)
wxEND_EVENT_TABLE()

int speaker_01_gui::speakersType(int32_t count)
{
    // The fallback comes last, so a count of 0 or 3 gives 31, the same as a count of 1.
    return count == 2 ? 32 : count == 4 ? 33 : 31;
}

int speaker_01_gui::microphoneType(bool inUse, int32_t model)
{
    // Model 0 gives 41 and model 19 gives 60; models -1 and 20 fall back to 40. With the
    // microphone off the model is not considered at all, so a stored model does not show.
    return inUse && model >= 0 && model <= 19 ? 41 + int(model) : 40;
}

wxString speaker_01_gui::cabinetTip(float width, float height, float depth)
{
    // 2.56 centimetres to the inch, as the cabinet page counts them.
    return wxString::Format(
        "Push to set size of cabinet. Current size:\n\nWidth: %.1f\"\nHeight: %.1f\"\nDepth: %.1f\"",
        double(width / 2.56f), double(height / 2.56f), double(depth / 2.56f));
}

bool speaker_01_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_SPEAKER_01_GUI");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pTypeA = lookUp<qvxControl>("IDS_TYPE_A");
    m_pTypeB = lookUp<qvxControl>("IDS_TYPE_B");
    m_pCabinet = lookUp<qvxPushButton>("IDS_CABINET");
    m_pSpeakers = lookUp<qvxPushButton>("IDS_SPEAKERS");
    m_pMicrophone = lookUp<qvxPushButton>("IDS_MICROPHONE");
    return loaded;
}

void speaker_01_gui::OnReflectPresetOnGUI()
{
    // Starting from zero leads to the one-speaker picture if no count is delivered.
    int32_t count = 0;
    getParameterInt(speaker_01Ids::kSpeakers, count);
    // Only a changed picture is loaded again.
    const int speakers = speakersType(count);
    if (m_pSpeakers && m_pSpeakers->Type != speakers)
        m_pSpeakers->setType(speakers);

    // Two parameters decide one picture, so both are read before the picture number is worked out.
    int32_t model = 0;
    bool inUse = false;
    getParameterInt(speaker_01Ids::kMicrophone, model);
    getParameterBool(speaker_01Ids::kMicrophoneOn, inUse);
    const int microphone = microphoneType(inUse, model);
    if (m_pMicrophone && m_pMicrophone->Type != microphone)
        m_pMicrophone->setType(microphone);

    float width = 0.0f, height = 0.0f, depth = 0.0f;
    getParameterFloat(speaker_01Ids::kCabinetWidth, width);
    getParameterFloat(speaker_01Ids::kCabinetHeight, height);
    getParameterFloat(speaker_01Ids::kCabinetDepth, depth);
    // The size has no picture of its own, so the tip is composed anew on every reflection to keep
    // up with the three stored dimensions.
    if (m_pCabinet)
        m_pCabinet->setToolTip(cabinetTip(width, height, depth), false);

    // All three buttons are refreshed, even those whose picture stayed the same; a button the skin
    // lacks is passed over.
    for (qvxPushButton* b : {m_pCabinet, m_pSpeakers, m_pMicrophone})
        if (b)
            b->refresh(false);

    float value = 0.0f;
    showFloat(m_pBass, speaker_01Ids::kBassAdjust, value);
    showFloat(m_pTreble, speaker_01Ids::kTrebleAdjust, value);
    showFloat(m_pTypeA, speaker_01Ids::kStressTypeA, value);
    showFloat(m_pTypeB, speaker_01Ids::kStressTypeB, value);
}

void speaker_01_gui::openPage(int32_t page)
{
    // Nothing is opened without a module core or once the module is gone, since the page works on
    // that core.
    if (!m_pModuleCore || isModuleGone())
        return;
    // The page prepares the module again once it closes, inside one skip
    // of the engine's processing, so no block waits and none runs the
    // module half prepared.
    qvxOpenTweakPage(m_pModuleCore, page);
    // The page may have changed the size, the speakers or the microphone, so pictures and tip are
    // read back as soon as the call returns.
    OnReflectPresetOnGUI();
}

void speaker_01_gui::restartFade()
{
    // The skip is ended by the very next call; keep the two paired and in this order. Without a
    // plug-in nothing happens.
    if (m_pXiPlugin) {
        m_pXiPlugin->doSkipProcessing(false, true);
        m_pXiPlugin->dontSkipProcessing();
    }
}

void speaker_01_gui::OnKnobDrive(wxScrollEvent&)
{
    // Taken, so the drive knob's events go no further up the windows.
}

void speaker_01_gui::OnButtonCabinet(wxCommandEvent&)
{
    openPage(QVX_PAGE_CABINET_BOX);
}

void speaker_01_gui::OnButtonSpeakers(wxCommandEvent&)
{
    openPage(QVX_PAGE_SPEAKERS);
}

void speaker_01_gui::OnButtonMicrophone(wxCommandEvent&)
{
    openPage(QVX_PAGE_MICROPHONE);
}

void speaker_01_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, speaker_01Ids::kBassAdjust);
}

void speaker_01_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, speaker_01Ids::kTrebleAdjust);
}

void speaker_01_gui::OnKnobTypeA(wxScrollEvent&)
{
    // The amount goes out first, so that the fade starts after the change it is meant to cover.
    sendKnob(m_pTypeA, speaker_01Ids::kStressTypeA);
    restartFade();
}

void speaker_01_gui::OnKnobTypeB(wxScrollEvent&)
{
    sendKnob(m_pTypeB, speaker_01Ids::kStressTypeB);
    restartFade();
}
