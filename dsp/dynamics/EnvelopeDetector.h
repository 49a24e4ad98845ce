#pragma once
// One-pole envelope smoothing: a detector turns a time constant into a
// coefficient and smooths a state that its caller owns; the attack/release
// envelope picks one of two detectors per sample.
//
// Setters run from the owner's prepare and parameter code; track() runs per
// sample on the audio thread. The owner keeps the two from overlapping.

template <typename T, int Q>
class EnvelopeDetector
{
public:
    EnvelopeDetector(T timeMs, T sampleRate);
    virtual ~EnvelopeDetector() = default;

    virtual void setTime(T timeMs);
    virtual T getTime() const;
    virtual void setSampleRate(T sampleRate);
    virtual T getSampleRate() const;
    virtual void updateCoefficient();

    T getCoefficient() const { return m_coefficient; }

    // Closes 1 - 1/e of the distance to the input in exactly the time constant.
    void track(T input, T& state) const { state = input + m_coefficient * (state - input); }

private:
    T m_sampleRate;  // Hz
    T m_time;        // time constant, ms
    T m_coefficient; // exp(-1000 / (time * sample rate)), always kept current
};

template <typename T, int Q>
class AttRelEnvelope
{
public:
    AttRelEnvelope(T attackMs, T releaseMs, T sampleRate);
    virtual ~AttRelEnvelope() = default;

    virtual void setAttack(T timeMs);
    virtual T getAttack() const;
    virtual void setRelease(T timeMs);
    virtual T getRelease() const;
    virtual void setSampleRate(T sampleRate);
    virtual T getSampleRate() const;

    T getAttackCoefficient() const { return m_attack.getCoefficient(); }
    T getReleaseCoefficient() const { return m_release.getCoefficient(); }

    // Rising input follows the attack detector; equal or falling input the release one.
    void track(T input, T& state) const
    {
        if (input > state)
            m_attack.track(input, state);
        else
            m_release.track(input, state);
    }

private:
    EnvelopeDetector<T, Q> m_attack;  // used while the input lies above the state
    EnvelopeDetector<T, Q> m_release; // used otherwise
};
