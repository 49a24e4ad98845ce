// What eq8 and fx_01 share: a parametric equaliser of N bands in series,
// each one filter for both channels with its own on/off and first- or
// second-order switch, on a record that opens with the N on words, the N
// order words and the N filter settings. A band that is off is skipped, so
// a new module (all off) passes every sample as is. A kind adds its name,
// its defaults, the ids of its bands and the filter type its type word runs
// as.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompStoredBand.h"
#include "engine/core/qvxEngineTypes.h"
#include "base/core/qvxWideIsa.h"
#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q, typename Record, int N>
class bandEqualiser : public qvxcModuleFrame<T, Q, Record> {
public:
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_band); }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    // Stereo, unlike the circuit modules the frame is made for.
    int32_t getDefaultProcessChannels() override { return 2; }
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override
    {
        qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
    }
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
    {
        for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
            T* x = buffers[c].data();
            // bands in series: running band by band over the block gives the same samples
            for (int k = 0; k < N; ++k) {
                if (!m_bandOn[k])
                    continue;
                qvxcGenfilter<T, Q>& band = m_band[k];
                if (m_secondOrder[k])
                    for (int32_t i = 0; i < count; ++i)
                        x[i] = band.runSecondOrder(x[i], c);
                else
                    for (int32_t i = 0; i < count; ++i)
                        x[i] = band.runFirstOrder(x[i], c);
            }
        }
    }

    qvxcGenfilter<T, Q> m_band[N];  // in band order, channel c on the filter's history c; type 1 at 44100 Hz when new
    bool m_bandOn[N] = {};          // what process reads, not the switch words
    bool m_secondOrder[N] = {};

protected:
    explicit bandEqualiser(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, Record>(engine) { }

    // The filter type a stored type word runs as.
    virtual int32_t filterType(int32_t stored) const { return stored; }

    // Engine lock held: the switches and the stored bands at the module's
    // rate, for a kind's OnPrepare.
    void prepareBands()
    {
        for (int k = 0; k < N; ++k) {
            onChanged(k);
            orderChanged(k);
            qvxcGenfilter<T, Q>& f = m_band[k];
            f.m_sampleRate = T(this->getSampleRate());
            stompApplyStoredBand(f, this->m_state.band[k]);
            stompClearNonFiniteHistory(f);
        }
    }

    // Derive steps of the bands' rows.
    void onChanged(int32_t k) { m_bandOn[k] = this->m_state.bandOn[k] == QVX_SWITCH_ON; }
    void orderChanged(int32_t k) { m_secondOrder[k] = this->m_state.secondOrder[k] == QVX_SWITCH_ON; }
    void frequencyChanged(int32_t k) { m_band[k].setFrequency(T(this->m_state.band[k].frequency)); }
    void gainChanged(int32_t k) { m_band[k].setBandGainDB(T(this->m_state.band[k].bandGainDb)); }
    void qChanged(int32_t k) { m_band[k].setQ(T(this->m_state.band[k].q)); }
    void typeChanged(int32_t k) { m_band[k].setType(filterType(this->m_state.band[k].type)); }

    // Kind's binding table: six rows per band, for the band ids ids[k].
    template <typename Kind, typename BandIds>
    static constexpr std::array<qvxBinding<Kind, Record>, 6 * N> bindings(const BandIds (&ids)[N])
    {
        std::array<qvxBinding<Kind, Record>, 6 * N> rows{};
        for (int32_t k = 0; k < N; ++k) {
            qvxBinding<Kind, Record>* band = &rows[size_t(6 * k)];
            band[0] = {.id = ids[k].enable, .part = k, .onOff = onWord, .derive = &Kind::onChanged};
            band[1] = {.id = ids[k].order, .part = k, .onOff = orderWord, .derive = &Kind::orderChanged};
            band[2] = {.id = ids[k].freq, .part = k, .number = frequencyWord, .derive = &Kind::frequencyChanged};
            band[3] = {.id = ids[k].db, .part = k, .number = gainWord, .derive = &Kind::gainChanged};
            band[4] = {.id = ids[k].q, .part = k, .number = qWord, .derive = &Kind::qChanged};
            band[5] = {.id = ids[k].type, .part = k, .integer = typeWord, .derive = &Kind::typeChanged};
        }
        return rows;
    }

private:
    static int32_t& onWord(Record& s, int32_t k) { return s.bandOn[k]; }
    static int32_t& orderWord(Record& s, int32_t k) { return s.secondOrder[k]; }
    static float& frequencyWord(Record& s, int32_t k) { return s.band[k].frequency; }
    static float& gainWord(Record& s, int32_t k) { return s.band[k].bandGainDb; }
    static float& qWord(Record& s, int32_t k) { return s.band[k].q; }
    static int32_t& typeWord(Record& s, int32_t k) { return s.band[k].type; }
};
