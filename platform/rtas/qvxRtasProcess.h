// Processes of the stand-in: controls, the master bypass, the sample rate in
// whole hertz, the render hook and a registry of chunks (the library's own
// "Complete Controls State" among them), plus the view operations a host
// calls. Every operation a driver calls is virtual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtas/qvxRtasTypes.h"

class CEffectTypeRTAS;
class CPlugInView;

// ---------------------------------------------------------------- controls

class CPluginControl {
public:
    CPluginControl() = default;
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    virtual OSType GetID() const = 0;
    virtual int32_t GetDefaultValue() const = 0;
    virtual void SetDefaultValue(int32_t value) = 0;
    virtual int32_t GetNumSteps() const = 0;
    virtual int32_t ConvertStringToValue(const char* text) const = 0;
    virtual bool IsKeyValid(char key) const = 0;
    // The name cut to length characters (at most 63), ended; name holds length + 1.
    virtual void GetNameOfLength(char* name, int32_t length) const = 0;
    virtual int32_t GetOrientation() const = 0;
    virtual int32_t GetControlType() const = 0;
    virtual bool IsContinuous() const = 0;
    // The value as text, ended, in a buffer of size bytes.
    virtual void GetValueString(char* text, int32_t size, int32_t value) const = 0;
    virtual bool IsAutomatable() const = 0;

    // The control's current value; the process keeps it.
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    int32_t m_value = 0;
};

// A two-state control: 0 off, 1 on. Its names are lines joined by '\n',
// longest first; a name of a given length is the longest that fits.
class CPluginControl_OnOff : public CPluginControl {
public:
    CPluginControl_OnOff(OSType id, const char* names, bool defaultOn, bool automatable);

    OSType GetID() const override { return m_id; }
    int32_t GetDefaultValue() const override { return m_default; }
    void SetDefaultValue(int32_t value) override { m_default = value > 0 ? 1 : 0; }
    int32_t GetNumSteps() const override { return 2; }
    int32_t ConvertStringToValue(const char* text) const override;
    bool IsKeyValid(char) const override { return true; }
    void GetNameOfLength(char* name, int32_t length) const override;
    int32_t GetOrientation() const override { return 0; }
    int32_t GetControlType() const override { return 0; }
    bool IsContinuous() const override { return false; }
    void GetValueString(char* text, int32_t size, int32_t value) const override;
    bool IsAutomatable() const override { return m_automatable; }

private:
    OSType m_id;
    std::string m_names;
    int32_t m_default;
    bool m_automatable;
};

// ---------------------------------------------------------------- chunks

// The chunk header: 56 bytes, the size word (native byte order) first. The
// data follow the header; size counts both.
struct SFicPlugInChunk {
    int32_t fSize;              // header and data, in bytes
    int32_t fVersion;
    OSType fManufacturerID;
    OSType fProductID;
    OSType fTypeID;
    OSType fChunkID;
    char fName[32];             // ended

    static constexpr int32_t kHeaderSize = 56;
    uint8_t* fData() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    const uint8_t* fData() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }
};
static_assert(sizeof(SFicPlugInChunk) == SFicPlugInChunk::kHeaderSize);

// The library's own chunk of every control's value.
constexpr OSType kRtasControlsChunkID = qvxRtasFourCC("qvcs");
constexpr const char* kRtasControlsChunkName = "Complete Controls State";
constexpr int32_t kRtasControlsChunkThird = -152;

// ---------------------------------------------------------------- processes

class CProcess {
public:
    CProcess() = default;
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // ------------------------------------------------ controls (index from 1)
    virtual ComponentResult SetControlValue(int32_t index, int32_t value);
    virtual ComponentResult GetControlValue(int32_t index, int32_t* value);
    virtual ComponentResult GetControlDefaultValue(int32_t index, int32_t* value);
    virtual ComponentResult ProcessTouchControl(int32_t index);
    virtual ComponentResult ProcessReleaseControl(int32_t index);
    // Called after a control's value changed.
    virtual void updateControlInAlgorithm(int32_t) {}
    virtual int32_t GetNumControls() const { return int32_t(m_controls.size()); }
    virtual CPluginControl* GetControl(int32_t index) const;
    // Takes ownership; answers the new control's index.
    int32_t AddControl(CPluginControl* control);
    // Library highlighting of a control (the host draws it).
    virtual void SetControlHighlight(int32_t index, int32_t isHighlighted, int32_t color);
    int32_t touchedControl() const { return m_touched; }

    // ------------------------------------------------ chunks
    void AddChunk(OSType id, const char* name, int32_t third);
    virtual int32_t GetNumChunks() const { return int32_t(m_chunks.size()); }
    virtual OSType GetChunkID(int32_t i) const;
    virtual ComponentResult GetChunkSize(OSType id, int32_t* size);
    // chunk holds the size GetChunkSize answered.
    virtual ComponentResult GetChunk(OSType id, SFicPlugInChunk* chunk);
    // length: the bytes handed over, header included.
    virtual ComponentResult SetChunk(OSType id, SFicPlugInChunk* chunk, int32_t length);
    // What a host calls: GetChunk, then the library's part of the header
    // (bytes 4 to 55) for a registered chunk.
    virtual ComponentResult HostGetChunk(OSType id, SFicPlugInChunk* chunk);

    // ------------------------------------------------ views
    virtual void GetViewRect(Rect* rect);
    virtual void SetViewPort(GrafPtr port) { m_libraryPort = port; }
    // A view the host owns and deletes, or null.
    virtual CPlugInView* CreateCPlugInView() { return nullptr; }
    virtual int32_t UpdateControlGraphic(int32_t, int32_t) { return 0; }
    virtual void idle() { ++m_libraryIdles; }
    virtual int32_t setControlHighlight(int32_t index, int16_t isHighlighted, int16_t color);
    virtual int32_t controlAtPoint(int32_t point, int32_t* index);
    virtual void EnterResourceContext() { ++m_resourceDepth; }
    virtual void LeaveResourceContext() { --m_resourceDepth; }
    GrafPtr libraryPort() const { return m_libraryPort; }
    int32_t libraryIdles() const { return m_libraryIdles; }
    int32_t highlightedControl() const { return m_highlighted; }

    // ------------------------------------------------ identity
    CEffectTypeRTAS* effectType() const { return m_pType; }
    void setEffectType(CEffectTypeRTAS* type) { m_pType = type; }

private:
    struct ChunkEntry {
        OSType id;
        std::string name;
        int32_t third;
    };
    const ChunkEntry* findChunk(OSType id) const;
    void fillHeader(const ChunkEntry& entry, SFicPlugInChunk* chunk, int32_t size) const;

    std::vector<CPluginControl*> m_controls;   // owned; index i + 1 is m_controls[i]
    std::vector<ChunkEntry> m_chunks;          // the controls chunk first
    CEffectTypeRTAS* m_pType = nullptr;        // the type that made this process; not owned
    GrafPtr m_libraryPort = 0;
    int32_t m_libraryIdles = 0;
    int32_t m_touched = 0;                     // control being edited, 0 for none
    int32_t m_highlighted = 0;
    int32_t m_resourceDepth = 0;
};

class CEffectProcess : public virtual CProcess {
public:
    // Builds the process's controls; called once after construction.
    virtual void EffectInit() {}
    void DefineMasterBypassControlIndex(int32_t index) { m_bypassIndex = index; }
    int32_t masterBypassIndex() const { return m_bypassIndex; }
    // On while the master bypass control's value is above 0.
    virtual bool IsBypassed() const;
    // Levels and clip flags per channel; answers the channel count.
    virtual int32_t getMeterValues(int32_t* levels, int32_t* clips) = 0;

private:
    int32_t m_bypassIndex = 0;   // 0: no master bypass
};

class CEffectProcessRTAS : public virtual CEffectProcess {
public:
    // The host's render call: one float buffer per channel, in place when
    // inputs and outputs are the same buffers.
    virtual void RenderAudio(float** inputs, float** outputs, int32_t frames);
    virtual void SetSampleRate(int32_t hz) { m_sampleRate = hz; }
    int32_t GetSampleRate() const { return m_sampleRate; }
    virtual void SetNumChannels(int32_t channels) { m_channels = channels; }
    int32_t GetNumOutputs() const { return m_channels; }

protected:
    virtual void renderBlock(float** inputs, float** outputs, int32_t frames) = 0;

private:
    int32_t m_sampleRate = 44100;   // whole hertz
    int32_t m_channels = 2;
};
