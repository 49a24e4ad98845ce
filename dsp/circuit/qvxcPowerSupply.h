// Power-supply sag. Each channel keeps a charge level between 0 (empty) and 1
// (full); every sample the owner drains it with its load and it recharges at
// a fixed rate. The level then runs through a chain of identical RC sections
// (the filter taps), so later stages of the circuit see a slower, smoother
// supply than the first.
//
// The supply computes its sag, 1 - level, and keeps the levels beside it for
// the readers of m_taps. Near full charge a float level steps by 6e-8, and a
// stage that weighs its sagged table by such a level turns each step into
// noise that a high-gain amplifier hears long after the note; the sag is
// small there, and a float holds it to its full resolution (getSagTap).
#pragma once

#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"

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

    // Charged and at rest, as a preparation leaves the supply: no sag, the
    // filters empty. Audio thread (a block that went bad); allocates nothing.
    void rest();

    // Empties the supply of both channels, as one just switched on: the level
    // and every RC section at 0. For owners whose sound swells in with the
    // charge after each preparation.
    void empty();

    // Advances tap 0..3 of a channel and returns its sag, 1 - its level; call
    // the taps in ascending order once per sample. Audio thread. The taps and
    // the draw store unflushed (audio threads flush denormals themselves);
    // owners keep the NaN rule once per block and rest the supply.
    T getSagTap(int tap, int channel)
    {
        if (tap < 1)
            return m_sags[0][channel];
        if (tap > 3)
            tap = 3;
        const T v = m_tapFilters[tap].runFirstOrderCarried(m_sags[tap - 1][channel], channel);
        m_sags[tap][channel] = v;
        m_taps[tap][channel] = T(1) - v;
        return v;
    }

    // As getSagTap, returning the tap's level.
    T getTap(int tap, int channel)
    {
        getSagTap(tap, channel);
        return m_taps[tap < 1 ? 0 : tap > 3 ? 3 : tap][channel];
    }

    // Drains the supply of a channel with one load sample and recharges it.
    // The stages of this sample have already seen the previous level. Audio
    // thread.
    void drawCurrent(T load, int channel)
    {
        const T m = load < T(0) ? -load : load;
        const T s = m_loadFilters[0].runFirstOrderCarried(m, channel);
        const T j = m_loadFilters[1].runSecondOrderCarried(s, channel);
        // level - j level drain, then level + (1 - level) charge, as sags
        T sag = m_sags[0][channel];
        sag = clampSag(sag + j * (T(1) - sag) * m_drainCoef);
        setSag(channel, sag - sag * m_chargeCoef);
    }

    // Sets the charge of a channel (tap 0) by its sag, 1 - level, brought
    // into 0..1. For owners that drain and recharge in their own order.
    void setSag(int channel, T sag)
    {
        sag = clampSag(sag);
        m_sags[0][channel] = sag;
        m_taps[0][channel] = T(1) - sag;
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
    T m_sags[4][2];                       // [tap][channel]: 1 - level; tap 0 is the charge's
    T m_taps[4][2];                       // [tap][channel]: the levels, 1 - m_sags; read only

    // 0..1; a value without meaning (from a corrupt record) empties the supply.
    static T clampSag(T sag)
    {
        if (!(sag < T(1)))
            return T(1);
        return sag < T(0) ? T(0) : sag;
    }
};

extern template class qvxcPowerSupply<float, 0>;
extern template class qvxcPowerSupply<double, 1>;
