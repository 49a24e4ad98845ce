// ped_screamer: an overdrive pedal. The amplified input passes a high pass and
// a soft diode clipper whose output is added to the unamplified input; a low
// pass, the tone shelf, a bass shelf and a mid peak follow, then the dry/wet
// mix and the output level, which falls as the drive rises.
//
// Guard words frame the state record: a record written past either end is
// reported by the module core when it loads, resets or prepares the module.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/ped_screamerIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

#pragma pack(push, 4)
struct ped_screamerPreset {
    float drive;         // knob 0..10 (kDrive, kDriveUnlisted)
    float tone;          // knob 0..10 (kTone, kToneUnlisted)
    float volume;        // dB (kVolume, kVolumeUnlisted)
    int32_t germanium;   // 2006 on, 0 off (kGermanium)
    float mix;           // percent wet (kMix, kDryWetMix)
    float bassDb;        // bass band gain (kBassDb; kBass stores 1.6 k - 8)
    float midDb;         // mid band gain (kMidDb; kMid stores 1.6 k - 8)
    uint32_t spare[16];  // never written by the module; kept as loaded
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_screamerPreset, 92);

template <typename T, int Q>
class ped_screamer : public qvxcModuleCore<T, Q> {
public:
    explicit ped_screamer(qvxcGenericNative<T, Q>* engine);
    ~ped_screamer() override;

    const char* getModuleName() override { return "ped_screamer"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_inputHighPass, m_clipperLowPass, m_toneShelf, m_bassShelf, m_midPeak); }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_screamerPreset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    // The clipper's curve for the germanium switch, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;
    // The other diode's curve is built in storage of its own.
    bool needsMemoryToSet(int32_t id) override { return id == ped_screamerIds::kGermanium; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_screamerPreset& state() const { return m_state; }

    uint32_t m_guard00 = QVX_GUARD_BYTES;
    qvxcGenfilter<T, Q> m_inputHighPass;   // in front of the clipper
    qvxcGenfilter<T, Q> m_clipperLowPass;  // behind the clipper
    qvxcGenfilter<T, Q> m_toneShelf;       // high shelf moved by the tone knob
    T m_driveGain = T(0);                  // (1 + drive) x 10
    T m_outputLevel = T(0);                // from volume and drive
    uint32_t m_guard01 = QVX_GUARD_BYTES;
    ped_screamerPreset m_state{};  // the stored settings
    uint32_t m_guard02 = QVX_GUARD_BYTES;
    qvxcDiode<T, Q> m_diode;          // the clipper's curve; table built when set
    qvxcDiode<T, Q> m_stagedDiode;    // a curve a setter built off the lock; after a take-over the old one
    int32_t m_stagedGermanium = -1;   // the switch word it was built for
    bool m_bStaged = false;           // m_stagedDiode waits to be taken over
    T m_wetGain = T(0);               // mix x 0.01
    T m_dryGain = T(0);               // 1 - mix x 0.01
    qvxcGenfilter<T, Q> m_bassShelf;  // low shelf at 190 Hz
    qvxcGenfilter<T, Q> m_midPeak;    // peak at 450 Hz
    uint32_t m_guard03 = QVX_GUARD_BYTES;

private:
    // Derive steps of the table's rows. The drive brings the volume after
    // it, as the volume falls while the drive rises.
    void driveChanged(int32_t);
    void toneChanged(int32_t);
    void volumeChanged(int32_t);
    // The clipper's curve for the germanium switch: the one staged off the
    // lock when it is this setter's, else built in place.
    void diodeChanged(int32_t);
    void mixChanged(int32_t);
    void bassChanged(int32_t);
    void midChanged(int32_t);

    static float& driveWord(ped_screamerPreset& s, int32_t) { return s.drive; }
    static float& toneWord(ped_screamerPreset& s, int32_t) { return s.tone; }
    static float& volumeWord(ped_screamerPreset& s, int32_t) { return s.volume; }
    static int32_t& germaniumWord(ped_screamerPreset& s, int32_t) { return s.germanium; }
    static float& mixWord(ped_screamerPreset& s, int32_t) { return s.mix; }
    static float& bassWord(ped_screamerPreset& s, int32_t) { return s.bassDb; }
    static float& midWord(ped_screamerPreset& s, int32_t) { return s.midDb; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxKnobReplay m_knobReplay;  // knobs whose setters derive filters, moved in sub-blocks
    int32_t m_rampStart = 0;     // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_driveFollow{m_driveGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_outputLevel};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wetGain};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dryGain};
    void run(T* x, int32_t n, int c);
    // run's loop; Moving: some gain moves in the block, read per sample.
    template <bool Moving>
    void runGains(T* __restrict x, int32_t n, int c);
};

void ped_screamer_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_screamer<float, 0>;
extern template class ped_screamer<double, 1>;
