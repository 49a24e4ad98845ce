// Power-supply sag. Each channel keeps a charge level between 0 (empty) and 1
// (full); every sample the owner drains it with its load and it recharges at
// a fixed rate. The level then runs through a chain of identical RC sections
// (the filter taps), so later stages of the circuit see a slower, smoother
// supply than the first.
#pragma once

#include <cstdint>

#include "primitives/qvxBase/qvxRecordIO.h"
#include "primitives/qvxModeling/filters/qvxcGenfilter.h"

// Kept in module state records; the tweak page edits it in place. Only
// 32-bit words, so the natural layout is the stored one (and members stay
// aligned inside their owners).
struct qvxcPowerSupplyParams
{
    int32_t templateIndex;       // template last loaded, 0..5; 0 is the ideal supply (no sag)
    int32_t reserved4;           // 0 after loadTemplate
    float drain;                 // how strongly the load discharges the supply
    float chargeSpeed;           // recharge step per sample at 44100 Hz
    float filterTapCapacitorUf;  // capacitor of each filter tap, microfarad
    int32_t influenceSet;        // 2006: influence holds a value (older records lack it)
    float influence;             // how much the circuit feels a voltage drop
    int32_t reserved28[13];      // copied with the record, never read
};
QVX_RECORD_SIZE(qvxcPowerSupplyParams, 80);

template <typename T, int Q>
class Xi_qvxcPowerSupply
{
public:
    virtual ~Xi_qvxcPowerSupply() = default;
    virtual T getLevel() = 0;
    virtual float getSaggedSupplyFactor() = 0;
    virtual float getInfluence() = 0;
};

template <typename T, int Q>
class qvxcPowerSupply : public Xi_qvxcPowerSupply<T, Q>
{
public:
    qvxcPowerSupply();
    ~qvxcPowerSupply() override = default;

    // Fills a record from template 0..5; other indices keep drain and charge
    // speed but still set the common fields.
    static void loadTemplate(int index, qvxcPowerSupplyParams* out);

    // Prepare step: copies the record, derives the coefficients, designs the
    // filters and leaves the supply charged and at rest. A capacitor below 1 uF is corrected to
    // 15 uF in the caller's record.
    void prepare(T sampleRate, qvxcPowerSupplyParams* params);

    // Empties the supply of both channels, as one just switched on: the level
    // and every RC section at 0. For owners whose sound swells in with the
    // charge after each preparation.
    void empty();

    // Advances and returns tap 0..3 of a channel; call the taps in ascending
    // order once per sample. Audio thread.
    T getTap(int tap, int channel)
    {
        if (tap < 1)
            return m_taps[0][channel];
        if (tap > 3)
            tap = 3;
        const T v = m_tapFilters[tap].processFirstOrder(m_taps[tap - 1][channel], channel);
        m_taps[tap][channel] = v;
        return v;
    }

    // Drains the supply of a channel with one load sample and recharges it.
    // The stages of this sample have already seen the previous level. Audio
    // thread.
    void drawCurrent(T load, int channel)
    {
        const T m = qvxFlushDenormal(load < T(0) ? -load : load);
        const T s = m_loadFilters[0].processFirstOrder(m, channel);
        const T j = m_loadFilters[1].processSecondOrder(s, channel);
        T level = m_taps[0][channel];
        level = clampLevel(level - j * level * m_drainCoef);
        level = clampLevel(level + (T(1) - level) * m_chargeCoef);
        m_taps[0][channel] = level;
    }

    T getLevel() override;
    float getSaggedSupplyFactor() override;
    float getInfluence() override;

    bool m_prepared;                      // false until the first prepare
    qvxcPowerSupplyParams m_params;       // copy taken by prepare
    T m_drainCoef;                        // drain x m_chargeCoef
    T m_chargeCoef;                       // charge speed scaled to the sample rate
    qvxcGenfilter<T, Q> m_loadFilters[2]; // 0: smooths the load (first order); 1: low-passes it (second order)
    qvxcGenfilter<T, Q> m_tapFilters[4];  // RC sections; 1..3 make taps 1..3, 0 is unused
    T m_taps[4][2];                       // [tap][channel]; tap 0 is the charge level

private:
    // 0..1; a value without meaning (from a corrupt record) empties the supply.
    static T clampLevel(T level)
    {
        if (!(level > T(0)))
            return T(0);
        return level > T(1) ? T(1) : level;
    }
};

extern template class qvxcPowerSupply<float, 0>;
extern template class qvxcPowerSupply<double, 1>;
