#pragma once
// Feed-forward compressor gain computer with an RMS detector:
// AttRelEnvelope -> SimpleComp -> SimpleCompRms -> qvxCompressorRMS.
//
// Unlike the rest of the system this one converts decibels with the exact
// 20 / ln 10 and ln 10 / 20, so its static curve is the textbook one.
//
// Setters and resetState run under the engine lock from the owner's prepare
// and parameter code; computeGain and process run per sample on the audio
// thread and never allocate.

#include "dsp/dynamics/EnvelopeDetector.h"

#include <cmath>

template <typename T, int Q>
class SimpleComp : public AttRelEnvelope<T, Q>
{
public:
    SimpleComp();

    virtual void setThreshold(T thresholdDb);
    virtual void setRatio(T ratioFactor);
    virtual T getThreshold() const;
    virtual T getRatio() const;
    virtual void resetState();

    // Smoothed excess over the threshold in dB, bias included; owners' meters read it.
    T getEnvelope() const { return m_envelope; }

protected:
    // Keeps the logarithm and the envelope away from zero; added at three
    // points of the computation and removed at one.
    static constexpr T kBias = static_cast<T>(1e-25);

    T m_threshold;   // dB; 0 dB is an RMS key level of 1
    T m_ratioFactor; // output dB per input dB above the threshold (1 = none, 0 = limiter)
    T m_envelope;    // state: smoothed excess over the threshold, dB, bias included
};

template <typename T, int Q>
class SimpleCompRms : public SimpleComp<T, Q>
{
public:
    SimpleCompRms();

    void setSampleRate(T sampleRate) override;
    void resetState() override;
    virtual void setWindow(T timeMs);
    virtual T getWindow() const;

protected:
    EnvelopeDetector<T, Q> m_window; // averages the squared key
    T m_meanSquare;                  // state: running mean of the squared key, bias included
};

template <typename T, int Q>
class qvxCompressorRMS : public SimpleCompRms<T, Q>
{
public:
    qvxCompressorRMS() = default;

    // key: the sum of the squares of the detector's samples (left^2 + right^2).
    T computeGain(T key)
    {
        constexpr T D = SimpleComp<T, Q>::kBias;
        // A single NaN, negative or overflowing key would otherwise leave the
        // mean square non-finite for good; such keys count as silence or as
        // the largest level the detector measures.
        if (!(key >= 0 && key <= kMaxKey))
            key = key > kMaxKey ? kMaxKey : T(0);
        key += D;
        this->m_window.track(key, this->m_meanSquare);
        const T rms = std::sqrt(this->m_meanSquare);
        const T level = std::log(rms + D) * static_cast<T>(8.685889638065037); // 20 / ln 10
        T over = level - this->m_threshold;
        if (!(over >= 0)) // a NaN threshold measures no excess instead of poisoning the envelope
            over = 0;
        over += D;
        this->track(over, this->m_envelope);
        const T gainDb = (this->m_envelope - D) * (this->m_ratioFactor - 1);
        return std::exp(gainDb * static_cast<T>(0.11512925464970228)); // ln 10 / 20
    }

    void process(T& left, T& right)
    {
        const T gain = computeGain(left * left + right * right);
        left *= gain;
        right *= gain;
    }

private:
    // 300 dB: far beyond any real signal, and small enough that the float
    // engine's mean square, root and logarithm stay finite.
    static constexpr T kMaxKey = static_cast<T>(1e30);
};
