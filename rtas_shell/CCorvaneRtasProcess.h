// One RTAS process per inserted instance: one CorvaneVst effect, the Master
// Bypass control, audio in place, the program inside the chunk 'tkps' and
// the editor in the host's window.
#pragma once

#include <cstdint>

#include "platform/rtas/qvxRtasProcess.h"
#include "platform/rtas/qvxRtasView.h"
#include "platform/vst2/qvxVst2Abi.h"

class CTemplateCustomUI;
class CCorvaneRtasView;

// What an editor window reaches of its process, in this slot order.
class ITemplateProcess {
public:
    virtual ~ITemplateProcess() = default;
    virtual ComponentResult SetControlValue(int32_t index, int32_t value) = 0;
    virtual ComponentResult GetControlValue(int32_t index, int32_t* value) = 0;
    virtual ComponentResult GetControlDefaultValue(int32_t index, int32_t* value) = 0;
    virtual void setCustomUI(CTemplateCustomUI* editor) = 0;
    virtual ComponentResult ProcessTouchControl(int32_t index) = 0;
    virtual ComponentResult ProcessReleaseControl(int32_t index) = 0;
    virtual void ProcessDoIdle() = 0;
    virtual void* getModuleInstance() = 0;
    virtual void EnterResourceContext() = 0;
    virtual void LeaveResourceContext() = 0;
    virtual AEffect* getEffect() = 0;
};

class CCorvaneRtasProcess : public ITemplateProcess, public virtual CEffectProcess {
public:
    CCorvaneRtasProcess();
    ~CCorvaneRtasProcess() override;

    // ------------------------------------------------ ITemplateProcess
    ComponentResult SetControlValue(int32_t index, int32_t value) override;
    ComponentResult GetControlValue(int32_t index, int32_t* value) override;
    ComponentResult GetControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(CTemplateCustomUI* editor) override { m_pCustomUI = editor; }
    ComponentResult ProcessTouchControl(int32_t index) override;
    ComponentResult ProcessReleaseControl(int32_t index) override;
    void ProcessDoIdle() override;
    void* getModuleInstance() override { return m_pModuleInstance; }
    void EnterResourceContext() override { CProcess::EnterResourceContext(); }
    void LeaveResourceContext() override { CProcess::LeaveResourceContext(); }
    // Stores the host's tick count (host ordinal 521).
    virtual void refreshHostTicks();

    // ------------------------------------------------ editor (host's main thread)
    void GetViewRect(Rect* rect) override;
    void SetViewPort(GrafPtr port) override;
    CPlugInView* CreateCPlugInView() override;
    int32_t UpdateControlGraphic(int32_t index, int32_t value) override;
    void idle() override;
    int32_t setControlHighlight(int32_t index, int16_t isHighlighted, int16_t color) override;
    int32_t controlAtPoint(int32_t point, int32_t* index) override;

    // The custom view tells its process when the host's view tree deletes it.
    void forgetCustomView(CCorvaneRtasView* view);
    uint32_t hostTicks() const { return m_hostTicks; }
    const Rect& viewRect() const { return m_viewRect; }
    CTemplateCustomUI* customUI() const { return m_pCustomUI; }

private:
    void makeEditorWindow();
    void readEditorRect();

    uint32_t m_hostTicks = 0;                     // last tick count read from the host
    GrafPtr m_viewPort = 0;                       // 0 while the view is closed
    CTemplateCustomUI* m_pCustomUI = nullptr;     // editor window; owned; null until first asked for
    Rect m_viewRect{0, 0, 0, 0};                  // editor rectangle last read from the effect
    CCorvaneRtasView* m_pCustomView = nullptr;    // owned by the host's view; null when gone
    void* m_pModuleInstance = nullptr;            // the shell module's base address
};

class CCorvaneRtasProcessRTAS : public CCorvaneRtasProcess, public CEffectProcessRTAS {
public:
    static constexpr OSType CHUNK_ID = qvxRtasFourCC("tkps");
    static constexpr OSType BYPASS_ID = qvxRtasFourCC("bypa");
    static constexpr OSType FIRST_PARAMETER_ID = qvxRtasFourCC("kzap");

    // A new process, or null when its construction throws.
    static CEffectProcess* create();

    CCorvaneRtasProcessRTAS();
    ~CCorvaneRtasProcessRTAS() override;

    AEffect* getEffect() override { return m_pEffect; }
    void EffectInit() override;
    void updateControlInAlgorithm(int32_t index) override;
    int32_t getMeterValues(int32_t* levels, int32_t* clips) override;
    ComponentResult GetChunkSize(OSType id, int32_t* size) override;
    ComponentResult GetChunk(OSType id, SFicPlugInChunk* chunk) override;
    ComponentResult SetChunk(OSType id, SFicPlugInChunk* chunk, int32_t length) override;

protected:
    // Audio thread: no log line, no allocation.
    void renderBlock(float** inputs, float** outputs, int32_t frames) override;

private:
    void releaseCache();

    AEffect* m_pEffect = nullptr;                 // the process's CorvaneVst effect; null without one
    float m_fLastSampleRate = 0.0f;               // rate last announced to the effect
    int32_t m_iLastChannels = 0;                  // channel count last announced
    uint8_t* m_pCachedCopyOfPreset = nullptr;     // program chunk between size and contents requests; owned
    int32_t m_iCachedCopyOfPresetBytes = 0;
};

// A published VST parameter (none exist: the shell publishes none).
class qvxRtasPluginControl : public CPluginControl {
public:
    qvxRtasPluginControl(CCorvaneRtasProcessRTAS* owner, int32_t vstIndex, OSType id, const char* name);

    OSType GetID() const override { return m_id; }
    int32_t GetDefaultValue() const override { return INT32_MIN; }
    void SetDefaultValue(int32_t) override {}
    int32_t GetNumSteps() const override { return -1; }
    int32_t ConvertStringToValue(const char* text) const override;
    bool IsKeyValid(char) const override { return true; }
    void GetNameOfLength(char* name, int32_t length) const override;
    int32_t GetOrientation() const override { return 0; }
    int32_t GetControlType() const override { return 0; }
    bool IsContinuous() const override { return true; }
    void GetValueString(char* text, int32_t size, int32_t value) const override;
    bool IsAutomatable() const override { return true; }

    int32_t vstIndex() const { return m_vstIndex; }
    const char* name() const { return m_name; }
    // The control value v as the normalised (v + 2^31) / (2^32 - 1).
    static float normalised(int32_t v);

private:
    CCorvaneRtasProcessRTAS* m_pOwner;
    int32_t m_vstIndex;
    OSType m_id;
    char m_name[64];   // at most 63 characters, zero-filled
};
