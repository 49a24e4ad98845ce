// The three module kinds that divide the rack into two parallel chains and
// mix them again: utl_splitter_a opens chain A, utl_splitter_b opens chain B,
// utl_splitter_merge closes both and mixes them. The engine's chain walk
// recognises them by their splitter role and routes the buffers itself; only
// the merge changes samples. All three share one 80-byte state record.
#pragma once

#include <cstdint>

#include "engine/core/qvxcModuleCore.h"

// Parameter ids the merge answers.
constexpr int32_t UTL_PARAM_DRY_WET = 141;   // "Dry/wet mix", 0..100
constexpr int32_t UTL_PARAM_PAN_A = 230;     // "Pan chain A", 0..100, 50 centre
constexpr int32_t UTL_PARAM_PAN_B = 231;     // "Pan chain B"
constexpr int32_t UTL_PARAM_INVERT_B = 19;   // "Enable or disable feature 1": invert chain B

// The stored state, the same for all three kinds and both sample types.
// Stored little-endian, field by field.
struct utl_splitterState {
    float dryWetMix;        // weight of chain B against chain A, 0..100
    float panA;             // pan of chain A, 0..100
    float panB;             // pan of chain B, 0..100
    int32_t invertB;        // 2006: chain B enters the mix with its sign inverted
    uint8_t reserved[64];   // zero

    static constexpr int32_t SIZE = 80;
    void write(uint8_t* out) const;
    void read(const uint8_t* in);
};
static_assert(sizeof(utl_splitterState) == utl_splitterState::SIZE, "the splitter state is stored as 80 bytes");

template <typename T, int Q>
class utl_splitter_a : public qvxcModuleCore<T, Q> {
public:
    explicit utl_splitter_a(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_splitter_a"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    int32_t getSplitterRole() override { return QVX_SPLITTER_A; }
    int32_t getStateSize() override { return utl_splitterState::SIZE; }
    // Copies at most 80 bytes into the state; null loads the factory
    // defaults (mix and pans 50, not inverted). Answers 1.
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    // Engine lock held: re-applies the state through the parameter setters.
    void OnPrepare() override;

    const utl_splitterState& state() const { return m_state; }

protected:
    utl_splitterState m_state;   // the stored settings
};

template <typename T, int Q>
class utl_splitter_b : public utl_splitter_a<T, Q> {
public:
    explicit utl_splitter_b(qvxcGenericNative<T, Q>* engine) : utl_splitter_a<T, Q>(engine) {}

    const char* getModuleName() override { return "utl_splitter_b"; }
    int32_t getSplitterRole() override { return QVX_SPLITTER_B; }
};

template <typename T, int Q>
class utl_splitter_merge : public utl_splitter_a<T, Q> {
public:
    explicit utl_splitter_merge(qvxcGenericNative<T, Q>* engine) : utl_splitter_a<T, Q>(engine) {}

    const char* getModuleName() override { return "utl_splitter_merge"; }
    int32_t getSplitterRole() override { return QVX_SPLITTER_MERGE; }
    // Ids 141, 230, 231 and 19; the value is stored as given and the gains
    // are derived from the state read through the sanitising rule.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // Audio thread: out = gain A x chain A + gain B x chain B, per channel;
    // one channel uses the mono gains.
    void processMerge(qvxcSampleBuffer<T>* chainA, qvxcSampleBuffer<T>* chainB, qvxcSampleBuffer<T>* out,
                      int32_t count, int32_t channelCount) override;

    // Mixing gains: index 0 left, 1 right, 2 mono.
    float gainA(int i) const { return m_gainA[i]; }
    float gainB(int i) const { return m_gainB[i]; }

private:
    void updateGains();

    float m_gainA[3] = {0, 0, 0};   // chain A: left, right, mono
    float m_gainB[3] = {0, 0, 0};   // chain B: left, right, mono
};
