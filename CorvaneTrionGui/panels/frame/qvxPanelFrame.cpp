/*
 * Carries values between skin controls and module parameters for the panels built on it, and
 * passes requests for tweak pages to an installed opener. loadFace has to succeed before any
 * lookup can find a control; after that the send helpers write a control's state to a parameter
 * and the show helpers do the reverse. A null control is skipped throughout, but the show helpers
 * still read the parameter, since callers go on to use the value. The opener and the caption are
 * file-wide state shared by all panels.
 */
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"

#include <wx/log.h>
#include <wx/xrc/xmlres.h>

qvxPanelFrame::qvxPanelFrame(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                             const wxPoint& position)
    : qvxModulePanel(parent, module, engine, position)
{
}

wxString qvxPanelFrame::panelName()
{
    // A kind's name is fixed for the module's life: read without the lock.
    if (!m_kind.empty())
        return wxString::FromUTF8(m_kind) + "_gui";
    // Only this last resort, with neither a kind nor a module, lacks the "_gui" ending.
    return m_pModuleCore ? wxString::FromUTF8(m_pModuleCore->getModuleName()) + "_gui" : wxString("panel");
}

bool qvxPanelFrame::loadFace(const char* resourceId)
{
    {
        // A skin without the panel is our log line, not a toolkit error box.
        wxLogNull quiet;
        // Builds the XRC panel into this existing object instead of creating a new one. The block
        // ends right after, so the toolkit's own log is silenced for this call alone.
        m_faceLoaded = wxXmlResource::Get()->LoadPanel(this, m_pParent, resourceId);
    }
    if (!m_faceLoaded)
        QVX_LOG(QVX_LOG_ERROR, "%s: the skin has no panel %s; the slot shows its face alone",
                static_cast<const char*>(panelName().utf8_str()), resourceId);
    else
        Layout();
    return m_faceLoaded;
}

wxWindow* qvxPanelFrame::findControl(const char* xrcId)
{
    // Without a face there is nothing to find, and the face's own line said so.
    return m_faceLoaded ? FindWindow(XRCID(xrcId)) : nullptr;
}

void qvxPanelFrame::reportMissing(const char* xrcId, wxWindow* found, const wxString& kind)
{
    // A window of the wrong kind is named by its class, to tell a skin with the wrong control from
    // one with none. lookUpOptional gets here only with a window found.
    if (found)
        QVX_LOG(QVX_LOG_ERROR, "%s: no control %s of kind %s (the skin has a %s there); it is left out",
                static_cast<const char*>(panelName().utf8_str()), xrcId, static_cast<const char*>(kind.utf8_str()),
                static_cast<const char*>(wxString(found->GetClassInfo()->GetClassName()).utf8_str()));
    else
        QVX_LOG(QVX_LOG_ERROR, "%s: no control %s of kind %s in the skin; it is left out",
                static_cast<const char*>(panelName().utf8_str()), xrcId, static_cast<const char*>(kind.utf8_str()));
}

void qvxPanelFrame::sendKnob(qvxControl* c, int32_t id, bool notify)
{
    if (c)
        setParameterFloat(id, knobReading(*c), notify);
}

void qvxPanelFrame::sendToggle(qvxPushButton* b, int32_t id, bool inverted, bool notify)
{
    if (b)
        setParameterBool(id, inverted ? !b->isPressed() : b->isPressed(), notify);
}

void qvxPanelFrame::sendRadio(qvxPushButton* b, int32_t id, int32_t value, bool notify)
{
    if (!b)
        return;
    b->setPressed(true, false);
    setParameterInt(id, value, notify);
}

// A literal true or false picks this overload and a number the int one; they call different
// setters, so the argument's type has to suit the parameter.
void qvxPanelFrame::sendRadio(qvxPushButton* b, int32_t id, bool value, bool notify)
{
    if (!b)
        return;
    b->setPressed(true, false);
    setParameterBool(id, value, notify);
}

void qvxPanelFrame::sendSwitch(qvxControl* c, int32_t id)
{
    // Sends at every event without comparing with the value the module holds.
    if (c)
        setParameterBool(id, wholeReading(*c) == 0.0f, true);
}

void qvxPanelFrame::showFloat(qvxControl* c, int32_t id, float& holder)
{
    // Read before the null check, so the holder is filled even when the skin lacks the control.
    getParameterFloat(id, holder);
    if (c)
        c->setValue(holder);
}

void qvxPanelFrame::showPressed(qvxPushButton* b, int32_t id, bool& holder, bool inverted)
{
    getParameterBool(id, holder);
    // Only the display is inverted; the holder keeps the parameter as read. Parameter true with
    // inverted set shows a released button and leaves true in the holder.
    if (b)
        b->setPressed(inverted ? !holder : holder, false);
}

void qvxPanelFrame::showRadio(std::initializer_list<qvxRadioMember> group, int32_t id, int32_t& holder)
{
    getParameterInt(id, holder);
    for (const qvxRadioMember& member : group)
        if (member.button)
            member.button->setPressed(holder == member.value, false);
}

void qvxPanelFrame::showLamp(qvxStaticBitmap* lamp, const char* file)
{
    if (!lamp)
        return;
    // Showing what it shows already would read the file again for nothing.
    if (lamp->m_pImage && lamp->BITMAP_PATH == file)
        return;
    // Reached also when the path matches but no image is held, so such a lamp is loaded again.
    lamp->releaseBitmaps();
    lamp->setBitmapFile(file);
    lamp->refresh(false);
}

void qvxPanelFrame::enableIf(wxWindow* w, bool on)
{
    if (w)
        w->Enable(on);
}

void qvxTolvikPanelFrame::getButtonPosition(wxPoint& position)
{
    qvxPanelFrame::getButtonPosition(position);
    // Replaces only the height; x stays as the base set it.
    position.y = 58;
}

void qvxTolvikPanelFrame::sendChannelSwitch(qvxControl* channel)
{
    if (!channel)
        return;
    // A whole number, so exact comparison works; a position other than 0, 1 or 2 sends nothing.
    // The two other bools are not cleared here: that is left to the module.
    const float position = wholeReading(*channel);
    if (position == 2.0f)
        setParameterBool(qvxTolvikChannelIds::kSelectUltra, true, true);
    else if (position == 1.0f)
        setParameterBool(qvxTolvikChannelIds::kSelectCrunch, true, true);
    else if (position == 0.0f)
        setParameterBool(qvxTolvikChannelIds::kSelectClean, true, true);
}

bool qvxTolvikPanelFrame::showChannelSwitch(qvxControl* channel)
{
    bool clean = false, crunch = false, ultra = false;
    // All three are read before the switch is tested, so the clean answer is right without a
    // switch too.
    getParameterBool(qvxTolvikChannelIds::kSelectClean, clean);
    getParameterBool(qvxTolvikChannelIds::kSelectCrunch, crunch);
    getParameterBool(qvxTolvikChannelIds::kSelectUltra, ultra);
    if (!channel)
        return clean;
    if (clean)
        showWhole(*channel, 0);
    if (crunch)
        showWhole(*channel, 1);
    if (ultra)
        showWhole(*channel, 2);
    return clean;
}

void qvxTolvikPanelFrame::switchChannel(qvxControl* channel)
{
    sendChannelSwitch(channel);
    OnReflectPresetOnGUI();
}

void qvxTolvikPanelFrame::selectChannel(int32_t id)
{
    setParameterBool(id, true, true);
    OnReflectPresetOnGUI();
}

void qvxPanelFrame::enableAll(std::initializer_list<wxWindow*> windows, bool on)
{
    for (wxWindow* w : windows)
        enableIf(w, on);
}

namespace {
qvxTweakPageOpener g_tweakPageOpener = nullptr;
wxString g_tweakPageCaption;  // of the call in progress; GUI thread only
}

void qvxPanelFrame::openCharacterPage(int n)
{
    // n is not checked and must be 1 to 3: n = 2 opens page 0 + 1 with the caption "Character 2".
    if (m_pModuleCore && !isModuleGone())
        qvxOpenTweakPage(m_pModuleCore, QVX_PAGE_GENFILTER + (n - 1), wxString::Format("Character %d", n));
}

void qvxOpenTweakPage(Xi_miscCoreAccess* module, int32_t page, const wxString& caption)
{
    // A page runs modally: a nested call (a button on the page) names its own
    // caption, and the outer one's comes back when it returns.
    const wxString outer = g_tweakPageCaption;
    g_tweakPageCaption = caption;
    // The opener runs inside this call and reads the caption meanwhile, so it must be set before
    // and put back only after.
    qvxOpenTweakPage(module, page);
    g_tweakPageCaption = outer;
}

const wxString& qvxTweakPageCaption()
{
    // A reference to the shared string: an opener that needs the text after a nested call or after
    // returning has to copy it.
    return g_tweakPageCaption;
}

void qvxOpenTweakPage(Xi_miscCoreAccess* module, int32_t page)
{
    if (g_tweakPageOpener) {
        g_tweakPageOpener(module, page);
        return;
    }
    QVX_LOG(QVX_LOG_STATUS, "No tweak page");
}

void qvxSetTweakPageOpener(qvxTweakPageOpener opener)
{
    // Replaces the previous opener without keeping it; the next request uses the new one.
    g_tweakPageOpener = opener;
}
