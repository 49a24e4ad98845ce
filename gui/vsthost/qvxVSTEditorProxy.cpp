/*
 * Puts a hosted VST 2 effect on screen, either by letting the effect draw into a native X child
 * window or by building a slider for each parameter. The constructor picks the mode from the
 * effect's flags, does the set-up and starts the idle timer. After that, timer ticks go to the
 * effect's own editor, and slider moves go to setParameter and return as fresh display text.
 * unprepareGUI ends both modes and nulls m_pEffect, which the event handlers test before they
 * touch the effect.
 */
#include "gui/vsthost/qvxVSTEditorProxy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxSlider.h"
#include "engine/vsthost/qvxVSThost.h"

namespace {

// A null effect, or one without a dispatcher, answers 0, so callers need no test of their own. The
// float argument is fixed at 0.
intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
{
    return e && e->dispatcher ? e->dispatcher(e, opcode, index, value, ptr, 0.0f) : 0;
}

wxString paramText(AEffect* e, int32_t opcode, int32_t index)
{
    // Room beyond what plug-ins are meant to write: many write more.
    char buffer[256] = {};
    dispatch(e, opcode, index, 0, buffer);
    // strnlen bounds the read in case the plug-in filled all 256 bytes and left no terminator.
    // Bytes that are not valid UTF-8 give an empty string.
    return wxString::FromUTF8(buffer, strnlen(buffer, sizeof buffer));
}

// The X window id of a toolkit window made native, 0 when there is none.
// GDK is already in the process (the toolkit runs on it); its calls are
// found there rather than linked, so building needs no GTK headers.
unsigned long nativeXid(wxWindow* window)
{
    using Realize = void (*)(GtkWidget*);
    using EnsureNative = int (*)(GdkWindow*);
    using Xid = unsigned long (*)(GdkWindow*);
    using Flush = void (*)(void*);
    using DefaultDisplay = void* (*)();
    // The five look-ups run once, at the first call, and their results are kept, null ones
    // included.
    static const auto realize = reinterpret_cast<Realize>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
    static const auto ensureNative = reinterpret_cast<EnsureNative>(dlsym(RTLD_DEFAULT, "gdk_window_ensure_native"));
    static const auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "gdk_display_flush"));
    static const auto display = reinterpret_cast<DefaultDisplay>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    // flush and display are not required here: without them the id is still valid, it is just not
    // pushed out early.
    if (!window || !realize || !ensureNative || !xid)
        return 0;
    // A widget has no GDK window until it is realized, and a GDK 3 child window may have no X
    // window of its own until ensureNative gives it one. The id can be asked for only after both
    // steps.
    realize(static_cast<GtkWidget*>(window->GetHandle()));
    GdkWindow* native = window->GTKGetDrawingWindow();
    if (!native || !ensureNative(native))
        return 0;
    const unsigned long id = xid(native);
    // The request that creates the window may still wait in GDK's buffer. An editor with its own X
    // connection would then be handed an id the server does not know yet.
    if (flush && display && display())
        flush(display());
    return id;
}

// The rectangle the editor reports now, or none.
bool editorRect(AEffect* e, int& width, int& height)
{
    // The effect stores a pointer to a rectangle it owns, so nothing is freed here. Edges left 10
    // and right 410 give a width of 400; an empty or inverted rectangle counts as unknown.
    ERect* rect = nullptr;
    dispatch(e, effEditGetRect, 0, 0, &rect);
    if (!rect)
        return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

}  // namespace

wxBEGIN_EVENT_TABLE(qvxVSTEditorProxy, wxDialog)
    EVT_CLOSE(qvxVSTEditorProxy::OnClose)
    EVT_TIMER(qvxVSTEditorProxy::kIdleTimerId, qvxVSTEditorProxy::OnTimerIdle)
wxEND_EVENT_TABLE()

wxString qvxVSTEditorProxy::readout(const wxString& display, const wxString& unit)
{
    // "-6.0" with "dB" reads "-6.0 dB"; without a unit no trailing blank is added.
    return unit.empty() ? display : display + " " + unit;
}

wxString qvxVSTEditorProxy::formatOf(const wxString& display)
{
    // The slider treats the text as a printf format, so a bare percent sign would start a
    // conversion. "50 %" becomes "50 %%", which prints as "50 %".
    wxString f = display;
    f.Replace("%", "%%");
    return f;
}

qvxVSTEditorProxy::qvxVSTEditorProxy(wxWindow* parent, qvxVSThostEditorWindow** hostEditor, AEffect* effect,
                                     qvxVSThost* host)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_ppHostEditor(hostEditor), m_pEffect(effect)
{
    QVX_SCOPE("qvxVSTEditorProxy::qvxVSTEditorProxy");
    if (m_ppHostEditor)
        *m_ppHostEditor = this;
    m_bHasEditor = effect && (effect->flags & effFlagsHasEditor) != 0;
    // Scroll events are command events and climb from a child to the dialog, so one binding serves
    // all sliders; the handler tells them apart by control id.
    Bind(wxEVT_SCROLL_THUMBTRACK, &qvxVSTEditorProxy::OnSliderScroll, this);
    if (m_bHasEditor) {
        QVX_LOG(QVX_LOG_STATUS, "Plugin has editor GUI");
        // The editor embeds into an X window of its own inside the client
        // area: a child window made native.
        m_pClient = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE);
        int width = 0, height = 0;
        const bool known = editorRect(effect, width, height);
        if (known) {
            QVX_LOG(QVX_LOG_VERBOSE, "Size of VST editor is %d x %d", width, height);
            SetClientSize(width, height);
            m_pClient->SetSize(0, 0, width, height);
        } else {
            QVX_LOG(QVX_LOG_VERBOSE, "Unknown size of VST editor");
            m_pClient->SetSize(GetClientSize());
        }
        // The dialog is shown before the child is made native and handed over, so the editor opens
        // inside a window that already exists.
        Show(true);
        m_editorWindow = nativeXid(m_pClient);
        dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(m_editorWindow));
        // Some editors know their size only once they are open.
        if (!known && editorRect(effect, width, height)) {
            QVX_LOG(QVX_LOG_VERBOSE, "Size of VST editor is %d x %d", width, height);
            SetClientSize(width, height);
            m_pClient->SetSize(0, 0, width, height);
        }
    } else {
        QVX_LOG(QVX_LOG_STATUS, "Plugin lacks editor GUI. Creating simplified GUI");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(sizer);
        // A null effect counts as having no parameters and leaves an empty dialog.
        const int32_t count = effect ? effect->numParams : 0;
        QVX_LOG(QVX_LOG_TEXTDUMP, "Enumerating %d VST parameters", count);
        for (int32_t i = 0; i < count; ++i) {
            const wxString unit = paramText(effect, effGetParamLabel, i);
            const wxString shown = paramText(effect, effGetParamDisplay, i);
            wxString name = paramText(effect, effGetParamName, i);
            QVX_LOG(QVX_LOG_TEXTDUMP, "Enumerating VST parameter: %s, %s, %s", unit.utf8_str().data(),
                    shown.utf8_str().data(), name.utf8_str().data());
            // A slider without a label draws no read-out either.
            if (name.empty())
                name = wxString::Format("Parameter %d", int(i) + 1);
            const float value = effect->getParameter ? effect->getParameter(effect, i) : 0.0f;
            auto* slider = new qvxSlider(this, wxID_ANY, wxDefaultPosition, wxSize(kSliderWidth, kSliderHeight),
                                         wxBORDER_NONE, wxDefaultValidator, "control");
            slider->fLog = -1.0f;
            slider->setType(2);
            slider->BITMAP_PATH = "skins";
            slider->prepareBitmaps();
            slider->setVertical(false);
            slider->setLabel(name);
            // VST 2 parameters are normalised to 0..1, so the range is the same for each slider.
            slider->setMax(1.0f);
            slider->setMin(0.0f);
            // The format holds the finished text instead of a number conversion, so it has to be
            // set again whenever the value changes.
            slider->setValuePrintf(formatOf(readout(shown, unit)));
            slider->setValue(value);
            // The name and the read-out take a row above the track: the
            // slider is as tall as both, so its whole handle shows and takes
            // a drag.
            if (slider->m_imageHeight > 0) {
                // An image height of 20 gives a slider 256 wide and 20 + 12 = 32 high. It is also
                // set as the minimum size, which the sizer goes by in Fit.
                const wxSize size(kSliderWidth, slider->m_imageHeight + kTextRow);
                slider->SetSize(size);
                slider->SetMinSize(size);
            }
            sizer->Add(slider, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
            // The control id stored here is what leads OnSliderScroll back to the parameter index.
            m_paramSliders.push_back({slider->GetId(), int(i), slider, value, shown, unit});
        }
        Layout();
        Fit();
        Show(true);
    }
    SetTitle(host ? wxString::FromUTF8(host->m_sName) : wxString());
    // The timer runs in slider mode too, where OnTimerIdle does nothing.
    m_pIdleTimer = new wxTimer(this, kIdleTimerId);
    m_pIdleTimer->Start(kIdleMilliseconds, wxTIMER_CONTINUOUS);
}

qvxVSTEditorProxy::~qvxVSTEditorProxy()
{
    QVX_SCOPE("qvxVSTEditorProxy::~qvxVSTEditorProxy");
    // The timer goes first, so no tick can arrive while the rest is taken down.
    delete m_pIdleTimer;
    m_pIdleTimer = nullptr;
    unprepareGUI();
}

void qvxVSTEditorProxy::unprepareGUI()
{
    // A null m_pEffect marks the work as done. Destroy, detach and the destructor all come through
    // here, and only the first of them closes the editor.
    if (!m_pEffect)
        return;
    QVX_SCOPE("qvxVSTEditorProxy::unprepareGUI");
    if (m_bHasEditor)
        dispatch(m_pEffect, effEditClose);
    // The host's pointer is cleared only while it still names this window; if another window has
    // entered itself since, that entry stays.
    if (m_ppHostEditor && *m_ppHostEditor == this)
        *m_ppHostEditor = nullptr;
    m_pEffect = nullptr;
}

bool qvxVSTEditorProxy::Destroy()
{
    QVX_SCOPE("qvxVSTEditorProxy::Destroy");
    // wxDialog::Destroy normally defers the deletion of a top-level window. The editor is closed
    // now, so the effect is not needed until then, and late events find m_pEffect null.
    unprepareGUI();
    if (m_pIdleTimer)
        m_pIdleTimer->Stop();
    return wxDialog::Destroy();
}

void qvxVSTEditorProxy::OnClose(wxCloseEvent&)
{
    QVX_SCOPE("qvxVSTEditorProxy::OnClose");
    // The default close handling of a dialog merely hides it, which would leave the editor open.
    Destroy();
}

void qvxVSTEditorProxy::OnTimerIdle(wxTimerEvent&)
{
    if (m_pEffect && m_bHasEditor)
        dispatch(m_pEffect, effEditIdle);
}

void qvxVSTEditorProxy::OnSliderScroll(wxScrollEvent& event)
{
    if (!m_pEffect)
        return;
    auto record = std::find_if(m_paramSliders.begin(), m_paramSliders.end(),
                               [&](const qvxVSTParamSlider& r) { return r.iControlId == event.GetId(); });
    if (record == m_paramSliders.end())
        return;
    qvxSlider* s = record->pSlider;
    float value = s->fValue;
    // With Ctrl held the value snaps down to a whole number within the range. On 0..1, 0.7 becomes
    // 0 and only 1.0 stays 1, so the slider acts as a switch.
    if (qvxCtrlHeld())
        value = std::max(std::ceil(s->fMin), std::min(std::floor(value), std::floor(s->fMax)));
    record->fValue = value;
    if (m_pEffect->setParameter)
        m_pEffect->setParameter(m_pEffect, record->iParamIndex, value);
    // Asked after setParameter, because the effect describes its current value, not one passed to
    // it.
    record->sDisplay = paramText(m_pEffect, effGetParamDisplay, record->iParamIndex);
    s->setValuePrintf(formatOf(readout(record->sDisplay, record->sUnit)));
    // Moves the handle to the stored value, which differs from the dragged position after a snap.
    s->setValue(record->fValue);
}
