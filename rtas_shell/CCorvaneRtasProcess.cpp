/*
 * Connects the host's process calls to one effect through the bridge's fn_ wrappers: audio,
 * controls, saved state and editor. The base class owns the editor window object and tracks the
 * host's custom view, and since either may go first, each clears the other's pointer. The derived
 * class owns the effect and a cache for saved state. GetViewRect or CreateCPlugInView makes the
 * window object, and SetViewPort then opens or closes the editor in it. Saving takes two calls in
 * order: GetChunkSize fills the cache, GetChunk copies and frees it.
 */
#include "rtas_shell/CCorvaneRtasProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "platform/rtas/qvxRtasGroup.h"
#include "platform/rtas/qvxRtasHost.h"
#include "rtas_shell/CTemplateCustomUI.h"
#include "rtas_shell/CorvaneRtasShell.h"

namespace {

// The address of something inside the shell module: its instance.
void* moduleInstance()
{
    // dladdr looks up the loaded module that contains this function's own address, so the result
    // is the shell's base and not the host's; a failed lookup gives null.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleInstance), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

// Counted inside a chunk's size word: 100 bytes of program give an fSize of 100 + HEADER.
constexpr int32_t HEADER = SFicPlugInChunk::kHeaderSize;
// Fixes the size of renderBlock's channel table, which can then live on the stack.
constexpr int32_t MAX_RENDER_CHANNELS = 3;

}  // namespace

// ---------------------------------------------------------------- CCorvaneRtasProcess

CCorvaneRtasProcess::CCorvaneRtasProcess()
{
    fn_Scope scope("CCorvaneRtasProcess ctor");
    m_pModuleInstance = moduleInstance();
}

CCorvaneRtasProcess::~CCorvaneRtasProcess()
{
    fn_Scope scope("CCorvaneRtasProcess dtor");
    // The host's view may outlive the process: it must not reach the editor window.
    if (m_pCustomView) {
        m_pCustomView->setCustomUI(nullptr);
        // With the owner cleared, the view's destructor no longer calls forgetCustomView on a
        // process that is gone.
        m_pCustomView->setOwner(nullptr);
    }
    // The derived destructor has already closed the effect by now. The window object still holds
    // that pointer, but its destructor makes no call through it.
    delete m_pCustomUI;
    m_pCustomUI = nullptr;
}

ComponentResult CCorvaneRtasProcess::SetControlValue(int32_t index, int32_t value)
{
    fn_Scope scope("CCorvaneRtasProcess::SetControlValue");
    // Qualified with CProcess, so the call reaches the host's implementation instead of coming
    // back to this override. The next four forwarders do the same.
    return CProcess::SetControlValue(index, value);
}

ComponentResult CCorvaneRtasProcess::GetControlValue(int32_t index, int32_t* value)
{
    fn_Scope scope("CCorvaneRtasProcess::GetControlValue");
    return CProcess::GetControlValue(index, value);
}

ComponentResult CCorvaneRtasProcess::GetControlDefaultValue(int32_t index, int32_t* value)
{
    fn_Scope scope("CCorvaneRtasProcess::GetControlDefaultValue");
    return CProcess::GetControlDefaultValue(index, value);
}

ComponentResult CCorvaneRtasProcess::ProcessTouchControl(int32_t index)
{
    fn_Scope scope("CCorvaneRtasProcess::ProcessTouchControl");
    return CProcess::ProcessTouchControl(index);
}

ComponentResult CCorvaneRtasProcess::ProcessReleaseControl(int32_t index)
{
    fn_Scope scope("CCorvaneRtasProcess::ProcessReleaseControl");
    return CProcess::ProcessReleaseControl(index);
}

void CCorvaneRtasProcess::ProcessDoIdle()
{
    fn_Scope scope("CCorvaneRtasProcess::ProcessDoIdle");
    // Virtual: runs the host's idle work, the editor's and the tick refresh before the group gets
    // its turn.
    idle();
    if (effectType() && effectType()->group())
        effectType()->group()->DoIdle();
}

void CCorvaneRtasProcess::refreshHostTicks() { m_hostTicks = qvxRtasHostTickCount(); }

void CCorvaneRtasProcess::makeEditorWindow()
{
    // Made at most once while it lives. If create answers null, the next request tries again.
    if (!m_pCustomUI)
        m_pCustomUI = CTemplateCustomUI::create(this);
}

void CCorvaneRtasProcess::readEditorRect()
{
    // Without a window, or when the effect reports no rectangle, m_viewRect keeps its last values,
    // at first all zero.
    if (m_pCustomUI)
        m_pCustomUI->GetRect(&m_viewRect.left, &m_viewRect.top, &m_viewRect.right, &m_viewRect.bottom);
}

void CCorvaneRtasProcess::GetViewRect(Rect* rect)
{
    fn_Scope scope("CCorvaneRtasProcess::GetViewRect");
    // The host may ask for the size before any port exists, so the window object is made here
    // without being opened.
    makeEditorWindow();
    readEditorRect();
    if (rect)
        *rect = m_viewRect;
}

CPlugInView* CCorvaneRtasProcess::CreateCPlugInView()
{
    fn_Scope scope("CCorvaneRtasProcess::CreateCPlugInView");
    // Holds the view until the end, so an exception on the way cannot leave it behind.
    std::unique_ptr<CNoResourceView> view;
    try {
        // Skipped when GetViewRect has already made the window; the rectangle it read is then used
        // as it stands.
        if (!m_pCustomUI) {
            makeEditorWindow();
            readEditorRect();
        }
        view = std::make_unique<CNoResourceView>();
        // Right and bottom serve as width and height, which holds while the rectangle starts at 0,
        // 0.
        view->SetSize(m_viewRect.right, m_viewRect.bottom);
        CCustomView* custom =
            view->CreateCustomView("!NoUIView[('NoID')]", 0, 0, m_viewRect.right, m_viewRect.bottom);
        // The cast also yields null for a null view, so one test covers both a failed creation and
        // a foreign class without setOwner and setCustomUI.
        auto* ours = dynamic_cast<CCorvaneRtasView*>(custom);
        if (!ours)
            throw std::runtime_error("the view class NoUIView is not ours");
        m_pCustomView = ours;
        ours->setOwner(this);
        ours->setCustomUI(m_pCustomUI);
    } catch (...) {
        // A failure drops the window object too, so the next attempt starts from nothing and reads
        // the rectangle again.
        delete m_pCustomUI;
        m_pCustomUI = nullptr;
        m_pCustomView = nullptr;
        view.reset();
        return nullptr;
    }
    // From here the caller owns the view, and with it the custom view that m_pCustomView only
    // refers to.
    return view.release();
}

void CCorvaneRtasProcess::SetViewPort(GrafPtr port)
{
    fn_Scope scope("CCorvaneRtasProcess::SetViewPort");
    m_viewPort = port;
    CProcess::SetViewPort(port);
    // A non-zero port opens the editor and zero closes it; the window object itself survives
    // closing and is used again at the next opening.
    if (port != 0) {
        if (m_pCustomUI) {
            m_pCustomUI->Open(qvxRtasHostPortToWindow(port));
            if (m_pCustomView)
                m_pCustomView->SetState(1);
            // Sent after Open, so the rectangle reaches an editor that is already in its window.
            m_pCustomUI->SetRect(m_viewRect.left, m_viewRect.top, m_viewRect.right, m_viewRect.bottom);
        }
    } else {
        if (m_pCustomUI)
            m_pCustomUI->Close();
        if (m_pCustomView)
            m_pCustomView->SetState(0);
    }
}

int32_t CCorvaneRtasProcess::UpdateControlGraphic(int32_t index, int32_t value)
{
    fn_Scope scope("CCorvaneRtasProcess::UpdateControlGraphic");
    return m_pCustomUI ? m_pCustomUI->UpdateGraphicControl(index, value) : 0;
}

void CCorvaneRtasProcess::idle()
{
    CProcess::idle();
    if (m_pCustomUI)
        m_pCustomUI->Idle();
    refreshHostTicks();
}

int32_t CCorvaneRtasProcess::setControlHighlight(int32_t index, int16_t isHighlighted, int16_t color)
{
    // Index 1 goes to the host's own handling and index 2 to the editor window; other indexes are
    // ignored, and the answer is 0 in each case.
    if (index == 1)
        CProcess::setControlHighlight(index, isHighlighted, color);
    else if (index == 2 && m_pCustomUI)
        m_pCustomUI->SetControlHighlight(2, isHighlighted, color);
    return 0;
}

int32_t CCorvaneRtasProcess::controlAtPoint(int32_t point, int32_t* index)
{
    // Preset to 0, the answer that stands when there is no window.
    if (index)
        *index = 0;
    // The point packs two 16-bit halves: 0x00140032 gives 20 and 50. The shift is done unsigned,
    // so a high half of 0xFFFF arrives as 65535 and not as -1.
    if (m_pCustomUI)
        m_pCustomUI->GetControlIndexFromPoint(int32_t(uint32_t(point) >> 16), int32_t(point & 0xFFFF), index);
    return 0;
}

void CCorvaneRtasProcess::forgetCustomView(CCorvaneRtasView* view)
{
    // Compared first, because an older view may be deleted after a newer one has taken its place;
    // the newer pointer must stay.
    if (m_pCustomView == view)
        m_pCustomView = nullptr;
}

// ---------------------------------------------------------------- CCorvaneRtasProcessRTAS

CEffectProcess* CCorvaneRtasProcessRTAS::create()
{
    try {
        return new CCorvaneRtasProcessRTAS;
    } catch (...) {
        return nullptr;
    }
}

CCorvaneRtasProcessRTAS::CCorvaneRtasProcessRTAS()
{
    fn_Scope scope("CCorvaneRtasProcessRTAS ctor");
    // Passes itself along so the host callback can find this process from the effect. Null when no
    // effect could be made, which the fn_ wrappers accept.
    m_pEffect = fn_createOneVST(this);
    fn_writeLog("CCorvaneRtasProcessRTAS ctor (1)");
    // No real sample rate equals 0, so the first renderBlock sees a change and configures the
    // effect.
    m_fLastSampleRate = 0.0f;
    m_iLastChannels = 0;
    m_pCachedCopyOfPreset = nullptr;
    m_iCachedCopyOfPresetBytes = 0;
    // Announces the one id that the three chunk methods below handle themselves; other ids go on
    // to CProcess.
    AddChunk(CHUNK_ID, "Plug-in internal state", kRtasControlsChunkThird);
}

CCorvaneRtasProcessRTAS::~CCorvaneRtasProcessRTAS()
{
    fn_Scope scope("CCorvaneRtasProcessRTAS dtor");
    releaseCache();
    // Closed while this object's bases still exist, so a sample rate request made by the closing
    // effect can still be answered.
    fn_closeOneVST(m_pEffect);
    m_pEffect = nullptr;
}

void CCorvaneRtasProcessRTAS::releaseCache()
{
    // Matches the new[] in fn_getChunk. Deleting null does nothing, so this may run any number of
    // times.
    delete[] m_pCachedCopyOfPreset;
    m_pCachedCopyOfPreset = nullptr;
    m_iCachedCopyOfPresetBytes = 0;
}

void CCorvaneRtasProcessRTAS::EffectInit()
{
    fn_Scope scope("CCorvaneRtasProcessRTAS::EffectInit");
    // The bridge answers 0, so the loop below adds nothing and the bypass is the only control made
    // here.
    const int32_t count = fn_getNumAutomatableParams(m_pEffect);
    fn_logInt(m_pEffect, "Automatable parameters as reported by plugin: ", count);
    const int32_t bypass =
        AddControl(new CPluginControl_OnOff(BYPASS_ID, "Master Bypass\nMastrByp\nMByp\nByp", false, true));
    // Keeps the index AddControl returned, by which updateControlInAlgorithm recognises the
    // bypass.
    DefineMasterBypassControlIndex(bypass);
    fn_logInt(nullptr, "Before adding our own automatable parameters, there are this many controls: ",
              GetNumControls());
    for (int32_t i = 0; i < count; ++i) {
        char name[64] = {};
        fn_getParamName(m_pEffect, i, name);
        name[63] = '\0';
        // Ids run on from the first one: parameter 2 gets FIRST_PARAMETER_ID + 2, so the order of
        // parameters decides their ids.
        AddControl(new qvxRtasPluginControl(this, i, OSType(FIRST_PARAMETER_ID + uint32_t(i)), name));
    }
    fn_logInt(nullptr, "After adding our own automatable parameters, there are this many controls: ",
              GetNumControls());
}

void CCorvaneRtasProcessRTAS::renderBlock(float** inputs, float** outputs, int32_t frames)
{
    float* table[MAX_RENDER_CHANNELS] = {nullptr, nullptr, nullptr};
    const int32_t channels = std::min(GetNumOutputs(), MAX_RENDER_CHANNELS);
    for (int32_t c = 0; c < channels; ++c) {
        // In place when the host hands the same buffers; memmove either way.
        if (outputs[c] != inputs[c])
            std::memmove(outputs[c], inputs[c], size_t(frames) * sizeof(float));
        table[c] = outputs[c];
    }
    // The inputs have already been copied, so the output carries the unprocessed signal.
    if (!m_pEffect)
        return;
    const float rate = float(GetSampleRate());
    if (channels != m_iLastChannels || rate != m_fLastSampleRate) {
        // The effect is switched off while its settings change and on again afterwards. Going from
        // 44100 to 48000 with two channels runs this once; the next block finds both values equal
        // and skips it.
        fn_suspend(m_pEffect);
        fn_setSampleRate(m_pEffect, rate);
        fn_setBlockSize(m_pEffect, frames);
        m_fLastSampleRate = rate;
        m_iLastChannels = channels;
        fn_resume(m_pEffect);
    }
    // Tested after the settings, so a bypassed effect still follows rate changes. While bypassed,
    // the output remains the copy of the input.
    if (!IsBypassed())
        fn_processReplacing(m_pEffect, table, frames);
}

void CCorvaneRtasProcessRTAS::updateControlInAlgorithm(int32_t index)
{
    fn_logInt(m_pEffect, "Request to update control no: ", index);
    // The bypass has no counterpart in the effect; renderBlock reads its state for itself.
    if (index == masterBypassIndex())
        return;
    auto* control = dynamic_cast<qvxRtasPluginControl*>(GetControl(index));
    if (!control) {
        fn_log(nullptr, "Control not found!?", nullptr);
        return;
    }
    const float x = qvxRtasPluginControl::normalised(control->GetValue());
    fn_log(nullptr, "Automated parameter is called: ", control->name());
    fn_logInt(nullptr, "Automated parameter value (multiplied by hundred): ", int32_t(x * 100.0f));
    fn_setParameter(m_pEffect, control->vstIndex(), x);
}

int32_t CCorvaneRtasProcessRTAS::getMeterValues(int32_t* levels, int32_t* clips)
{
    // Reports silence and no clipping. Either array may be null; one that is given needs room for
    // GetNumOutputs() entries.
    const int32_t channels = GetNumOutputs();
    for (int32_t c = 0; c < channels; ++c) {
        if (levels)
            levels[c] = 0;
        if (clips)
            clips[c] = 0;
    }
    return channels;
}

ComponentResult CCorvaneRtasProcessRTAS::GetChunkSize(OSType id, int32_t* size)
{
    fn_Scope scope("GetChunkSize", m_pEffect);
    if (id != CHUNK_ID)
        return CProcess::GetChunkSize(id, size);
    // Frees what an earlier size request left when no GetChunk followed; fn_getChunk overwrites
    // the pointer.
    releaseCache();
    // The effect is asked only here. GetChunk hands out this same copy, so size and contents agree
    // even if the program changes in between.
    const int32_t n = fn_getChunk(m_pEffect, &m_pCachedCopyOfPreset);
    m_iCachedCopyOfPresetBytes = n;
    fn_logInt(m_pEffect, "CCorvaneRtasProcessRTAS::GetChunkSize: m_iCachedCopyOfPresetBytes is ", n);
    if (size)
        *size = n + HEADER;
    return noErr;
}

ComponentResult CCorvaneRtasProcessRTAS::GetChunk(OSType id, SFicPlugInChunk* chunk)
{
    fn_Scope scope("GetChunk", m_pEffect);
    if (id != CHUNK_ID)
        return CProcess::GetChunk(id, chunk);
    const int32_t n = m_iCachedCopyOfPresetBytes;
    fn_logInt(m_pEffect, "CCorvaneRtasProcessRTAS::GetChunk: m_iCachedCopyOfPresetBytes is ", n);
    if (chunk) {
        // Without a size request first, n is 0: the host's buffer size is
        // unknown, so only the header is written.
        chunk->fSize = n + HEADER;
        if (n > 0)
            std::memcpy(chunk->fData(), m_pCachedCopyOfPreset, size_t(n));
    }
    // One copy per size request: a second GetChunk without a new GetChunkSize writes the header
    // alone.
    releaseCache();
    return noErr;
}

ComponentResult CCorvaneRtasProcessRTAS::SetChunk(OSType id, SFicPlugInChunk* chunk, int32_t length)
{
    fn_Scope scope("SetChunk", m_pEffect);
    if (id != CHUNK_ID)
        return CProcess::SetChunk(id, chunk, length);
    if (!chunk)
        return kRtasErrBadChunk;
    // Never read past what was handed over.
    if (chunk->fSize > length) {
        fn_logInt(m_pEffect, "SetChunk: refused, the size word is larger than the chunk handed over: ",
                  chunk->fSize);
        return kRtasErrBadChunk;
    }
    // A chunk of just the header, as GetChunk writes when there is no program, is accepted and
    // leaves the effect unchanged.
    if (chunk->fSize > HEADER)
        fn_setChunk(m_pEffect, chunk->fData(), chunk->fSize - HEADER);
    return noErr;
}

// ---------------------------------------------------------------- qvxRtasPluginControl

qvxRtasPluginControl::qvxRtasPluginControl(CCorvaneRtasProcessRTAS* owner, int32_t vstIndex, OSType id,
                                           const char* name)
    : m_pOwner(owner), m_vstIndex(vstIndex), m_id(id)
{
    // strncpy adds no terminator when the name fills all 63 places, so the zeroed last byte ends
    // the string.
    std::memset(m_name, 0, sizeof m_name);
    if (name)
        std::strncpy(m_name, name, sizeof m_name - 1);
    // The default INT32_MIN is the normalised value 0.
    SetValue(GetDefaultValue());
    fn_log(nullptr, "Adding automatable parameter, VST name: ", m_name);
    fn_logInt(nullptr, "Adding automatable parameter, VST index: ", vstIndex);
    fn_logInt(nullptr, "Adding automatable parameter, RTAS index: ", int32_t(id));
}

int32_t qvxRtasPluginControl::ConvertStringToValue(const char* text) const
{
    // Reads a normalised number and maps 0..1 onto the full 32-bit range: "0" gives -2147483648,
    // "1" gives 2147483647, and "0.5" gives -0.5, truncated to 0. Unreadable text counts as 0. The
    // clamp comes before the conversion, since converting an out-of-range double to int32_t is
    // undefined; "2" therefore ends at the maximum.
    float x = 0.0f;
    if (!text || std::sscanf(text, "%f", &x) != 1 || std::isnan(x))
        x = 0.0f;
    const double v = std::trunc(std::clamp(double(x) * 4294967295.0 - 2147483648.0, double(INT32_MIN),
                                           double(INT32_MAX)));
    return int32_t(v);
}

void qvxRtasPluginControl::GetNameOfLength(char* name, int32_t length) const
{
    if (!name)
        return;
    // The length does not count the terminator, so the buffer needs length + 1 bytes: length 4
    // turns "Bypass" into "Bypa" plus a zero. A negative length gives an empty string.
    const size_t n = std::min(std::strlen(m_name), size_t(std::clamp(length, int32_t(0), int32_t(63))));
    std::memcpy(name, m_name, n);
    name[n] = '\0';
}

void qvxRtasPluginControl::GetValueString(char* text, int32_t size, int32_t) const
{
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", "GetValueString");
}

// INT32_MIN gives 0 and INT32_MAX gives 1. Worked out in double, because a float cannot hold all
// 32-bit values exactly.
float qvxRtasPluginControl::normalised(int32_t v) { return float((double(v) + 2147483648.0) / 4294967295.0); }
