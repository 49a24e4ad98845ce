// vsthost: one VST 2 plug-in as a link of the chain. Input and output
// levels around it; the plug-in's identity and state (its program chunk,
// zlib-compressed when that is smaller, else its parameter values) inside
// the state record, so a program brings back the same plug-in in the same
// state; MIDI passed on; ids through which the panel opens the editor, lists
// and picks programs and runs the plug-in manager. The 64-bit engine runs
// modules at four times the stream rate: its blocks are brought down to the
// stream rate for the plug-in and back up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/vsthostIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "engine/vsthost/qvxVSThost.h"
#include "dsp/filters/qvxcBlockRamp.h"

#pragma pack(push, 4)
struct vsthostPreset {
    int32_t iUniqueID;      // the plug-in's unique id; 0 = none
    char szName[64];        // its name, NUL-terminated
    int32_t iDataSize;      // bytes of data in use
    int32_t iParamCount;    // parameter values in data; 0 when it holds a chunk
    uint8_t data[10240];    // chunk (zlib when iCompressed) or float32 values
    float fInputLevel;      // dB
    float fOutputLevel;     // dB
    int32_t iCompressed;    // 1: data is a zlib stream
    uint8_t reserved[124];  // carried along unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(vsthostPreset, 10452);
static_assert(offsetof(vsthostPreset, szName) == 4);
static_assert(offsetof(vsthostPreset, iDataSize) == 68);
static_assert(offsetof(vsthostPreset, iParamCount) == 72);
static_assert(offsetof(vsthostPreset, data) == 76);
static_assert(offsetof(vsthostPreset, fInputLevel) == 10316);
static_assert(offsetof(vsthostPreset, fOutputLevel) == 10320);
static_assert(offsetof(vsthostPreset, iCompressed) == 10324);
static_assert(offsetof(vsthostPreset, reserved) == 10328);

// An older, longer state record the module still takes (its first bytes).
constexpr int32_t kVsthostLongStateSize = 10722;
// The most a stored chunk may inflate to.
constexpr size_t kVsthostMaxInflated = 16u << 20;

// Lets work posted to the GUI thread find out whether the module still lives.
struct vsthostLife {
    std::mutex lock;
    void* module = nullptr;
};

template <typename T, int Q>
class vsthost : public qvxcModuleCore<T, Q> {
public:
    explicit vsthost(qvxcGenericNative<T, Q>* engine);
    ~vsthost() override;

    const char* getModuleName() override { return "vsthost"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        // the plug-in's own state is its own: no call into it here
        clearRateFilters();
    }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(vsthostPreset)); }
    bool hasStateSize(int32_t n) override { return n == int32_t(sizeof(vsthostPreset)) || n == kVsthostLongStateSize; }
    int32_t setPreset(const uint8_t* blob, int32_t length, int32_t type) override;
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    void OnMidiMessage(int32_t status, int32_t data1, int32_t data2) override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    bool getParameterText(int32_t id, std::string* text) override;
    // Off the engine lock (a panel's setter): kManager runs the plug-in
    // manager here, so that the rack plays on while it is open and its
    // questions wait for the player.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;
    // Off the engine lock: the plug-in at path, loaded beside the rack,
    // replaces the one heard between one pair of the rack's fades; the old
    // one is unloaded afterwards, still off the lock. False (the rack as it
    // was) when it cannot be loaded; the player is told why.
    bool swapInPlugin(const std::string& path);

    const vsthostPreset& state() const { return m_state; }
    // The host of the plug-in the module plays now; a swap replaces it.
    qvxVSThost& host() { return *m_pHost; }
    T inputGain() const { return m_InputGain; }
    T outputGain() const { return m_OutputGain; }
    bool hasPendingState() const { return m_pendingState.has_value(); }
    // GUI thread: opens or closes the editor now (what kEditor posts).
    void toggleEditorNow();

    // Inflates a zlib or gzip stream of at most kVsthostMaxInflated bytes.
    static bool inflateChunk(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
    // Whether the bytes begin as a zlib or gzip stream of deflate data does.
    static bool isCompressedStreamStart(const uint8_t* data, size_t size);
    // Bytes the module keeps for its plug-in's next prepare.
    size_t pendingBytes() const { return m_pendingState ? m_pendingState->size() : 0; }

    // The 64-bit instance's road to the plug-in at the stream rate and back:
    // one linear-phase low pass of kRoadTaps taps at four times the stream
    // rate on each way, Kaiser-windowed (beta 7.857: 80 dB down), its edge
    // at the stream's Nyquist frequency, flat within 0.01 dB to 0.375 of the
    // stream rate (18 kHz at 48 kHz) and 80 dB down from 0.625 of it, where
    // whatever would fold back onto that band begins.
    static constexpr int32_t kRoadTaps = 95;
    // Samples at the internal rate the road delays the sound: each low pass
    // (kRoadTaps - 1) / 2, less the three by which the stream sample a
    // group of four comes down as leads the group's last.
    static constexpr int32_t kRoadLatency = kRoadTaps - 1 - 3;
    // The taps, their sum 1; made on first use (the constructor's).
    static const double* roadTaps();
    // Engine lock held: the road's delay (64-bit instance) and the
    // plug-in's own, at the internal rate.
    int32_t getLatencySamples() override;

private:
    // Down: the last kRoadTaps internal samples, twice over, so that the
    // newest kRoadTaps sit side by side at m_at.
    struct RoadDown {
        double x[2 * kRoadTaps];
        int32_t at;
        // Takes four internal samples, answers the stream sample they make.
        double step(const double* four);
    };
    // Up: the last kPhaseTaps stream samples, twice over.
    static constexpr int32_t kPhaseTaps = (kRoadTaps + 3) / 4;
    struct RoadUp {
        double s[2 * kPhaseTaps];
        int32_t at;
        // Takes one stream sample, writes the four internal samples it makes.
        void step(double v, double* four);
    };
    // A row's part: 0 for the input level, 1 for the output level.
    static float& levelWord(vsthostPreset& r, int32_t part) { return part ? r.fOutputLevel : r.fInputLevel; }
    void levelChanged(int32_t part);
    qvxWindowHandle parentWindow();
    void clearRateFilters();

    static constexpr int32_t kScratchFrames = 4096;  // longest plug-in block of the 64-bit instance
    float m_ScratchBuffers[2][kScratchFrames] = {};  // the 64-bit instance's plug-in blocks
    vsthostPreset m_state{};
    std::optional<std::vector<uint8_t>> m_pendingState;  // plug-in data for the next prepare, as stored
    bool m_bPendingCompressed = false;                   // m_pendingState is a zlib or gzip stream
    int32_t m_iProgramNameIndex = -1;
    uint32_t m_iToldMissing = 0;  // the stored id whose missing plug-in the player was told of
    bool m_bAutoScanVSTs = true;
    bool m_bAutoScanAsRead = true;  // "Auto Scan VSTs" as the constructor read it
    std::unique_ptr<qvxVSThost> m_pHost;  // the plug-in heard; swapped under the engine lock only
    T m_InputGain = T(1);
    T m_OutputGain = T(1);
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
    // Both levels as the blocks move them.
    qvxcFollowedGain<T> m_inputFollow{m_InputGain};
    qvxcFollowedGain<T> m_outputFollow{m_OutputGain};
    RoadDown m_down[2]{};
    RoadUp m_up[2]{};
    std::shared_ptr<vsthostLife> m_life;
};

void vsthost_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class vsthost<float, 0>;
extern template class vsthost<double, 1>;
