// The frame every circuit module (preamps, power amps, complete amplifiers)
// shares, and the kinds built like them: one plain state record stored byte
// for byte, mono by default, and the rules by which stored values reach the
// circuit.
//
// A module derives from qvxcModuleFrame<T, Q, itsRecord>, writes its defaults
// in writeDefaults() and calls OnSetPreset(nullptr, 0) from its constructor.
// The record starts zeroed, and the defaults name only the words they set, so
// bytes a module does not own (another module of the same amplifier writes
// them) survive a reset. Its parameters can be a table of the record's words
// (qvxBinding.h) walked by one setter and getter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/core/qvxSampleUtil.h"
#include "engine/core/qvxcModuleCore.h"

template <typename T, int Q, typename Record>
class qvxcModuleFrame : public qvxcModuleCore<T, Q> {
public:
    explicit qvxcModuleFrame(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine) { }

    int32_t getStateSize() override { return int32_t(sizeof(Record)); }
    int32_t getDefaultProcessChannels() override { return 1; }

    // Null writes the defaults. Otherwise the bytes replace the front of the
    // record, never more than it holds; nothing is derived until OnPrepare.
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override
    {
        if (!data) {
            writeDefaults();
            return 1;
        }
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(Record))));
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    uint8_t* OnGetPreset() override
    {
        uint8_t* copy = new uint8_t[sizeof(Record)];
        std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(Record));
        return copy;
    }

    const Record& state() const { return m_state; }

protected:
    // The module's defaults, written over the record in place.
    virtual void writeDefaults() = 0;

    // Parameters keep what they were sent (the host reads it back sanitised)
    // and feed the circuit only the sanitised value.
    static float storeRaw(float& field, float value)
    {
        field = value;
        return qvxSanitizedFloat(value);
    }

    // A stored output level in dB against the module's reference level; the
    // silence level stays silence whatever the offset. Only a damaged record
    // holds a level far above the reference: no more than +96 dB is applied,
    // so the gain stays finite.
    static T outputGain(float storedLevel, float offset)
    {
        const float dB = qvxSanitizedFloat(storedLevel);
        if (dB == qvxSilenceDb)
            return T(0);
        return qvxDbToLin(std::min(T(dB) - T(offset), T(96)));
    }

    // A feedback-loop amount as the circuit uses it: sanitised, and its
    // magnitude within the feedback page's 0..10 (only a damaged record holds
    // more; a loop that strong runs away).
    static float feedbackAmount(float stored) { return std::clamp(qvxSanitizedFloat(stored), -10.0f, 10.0f); }

    Record m_state{};  // the stored settings, zeroed before the defaults
};
