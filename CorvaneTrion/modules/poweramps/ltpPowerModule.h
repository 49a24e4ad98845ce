// What power_03 to power_06 share as modules around their long-tailed-pair
// section: the category, the return to rest, the knobs (drive, output level
// and, where the record holds one, presence), the circuit's preparation from
// the record and the family's tweak board. Each kind keeps its record, its
// defaults, what its drive sets, the order of its preparation and its sample
// loop; the loop stays a plain member of the kind so that both sample-loop
// builds take it in (qvxWideIsa.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerSection.h"
#include "CorvaneTrion/params/ids/ltpPowerModuleIds.h"
#include "engine/core/qvxEngineTypes.h"

template <typename T, int Q, typename Preset, float Preset::*Drive>
class ltpPowerModule : public qvxcModuleFrame<T, Q, Preset> {
public:
    int32_t getCategory() override { return QVX_CATEGORY_POWERAMPS; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { m_power.rest(); }

    // Every kind answers the same stock rows: the drive (power_05's master),
    // the output level on two ids and, with a presence network, the presence
    // on two ids.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        return qvxSetBound(*this, this->m_state, kBindings, id, f, i, b);
    }
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        return qvxGetBound(this->m_state, kBindings, id, f, i, b);
    }

    int32_t fillTweakDialog(qvxTweakBoard* board) override
    {
        Preset& s = this->m_state;
        m_power.fillBoard(board, &s.positiveInput, &s.negativeInput, &s.outputStage, &s.powerSupply, &s.transformer,
                          &s.feedback, m_boardArrow);
        return 1;
    }

    ltpPowerSection<T, Q> m_power;

protected:
    // Drive (the class's): the record's drive (or master) field;
    // outputOffset: the stored output level that the output gain takes as
    // 0 dB; boardArrow: a picture between the pair and the output stage on
    // the tweak board.
    ltpPowerModule(qvxcGenericNative<T, Q>* engine, float outputOffset, bool boardArrow)
        : qvxcModuleFrame<T, Q, Preset>(engine),
          m_outputOffset(outputOffset),
          m_boardArrow(boardArrow)
    {
    }

    // The kind's drive from its sanitised stored value.
    virtual void applyDrive(float drive) = 0;

    // The kinds whose drive moves the input re-apply the stored output level.
    void reapplyOutputLevel()
    {
        this->setParameterFloat(ltpPowerModuleIds::kOutputAdjust, qvxSanitizedFloat(this->m_state.outputLevel));
    }

    // The stages, the supply and the transformer from the record, in the
    // circuit's order; every kind prepares them one after the other.
    void prepareCircuit()
    {
        Preset& s = this->m_state;
        m_power.prepareStages(this->getSampleRate(), &s.positiveInput, &s.negativeInput, this->getSampleRate(),
                              &s.outputStage, this->getSampleRate());
        m_power.m_supply.prepare(this->getSampleRate(), &s.powerSupply);
        m_power.prepareTransformer(this->getSampleRate(), &s.transformer, s.outputStage);
    }

    // The presence pot (r1 and 100 nF, then 4700 Ohm) at the stored presence;
    // tapered: the log taper of power_03, otherwise the travel as it stands.
    void preparePresence(T r1, bool tapered)
    {
        const T travel = T(qvxSanitizedFloat(this->m_state.presence)) * T(0.1f);
        m_power.m_presence.setup(this->getSampleRate(), r1, T(1e-7f), travel, T(4700), tapered, 1);
        m_power.m_presenceTravel = travel;
    }

private:
    static constexpr bool hasPresence = requires(Preset p) { p.presence; };
    static constexpr std::size_t kRowCount = hasPresence ? 5 : 3;
    using Binding = qvxBinding<ltpPowerModule, Preset>;
    static const std::array<Binding, kRowCount> kBindings;

    // The table: a record without a presence word answers no presence id.
    static constexpr std::array<Binding, kRowCount> bindings()
    {
        using namespace ltpPowerModuleIds;
        std::array<Binding, kRowCount> rows{{
            {.id = kDrive, .number = driveWord, .derive = &ltpPowerModule::driveChanged},
            {.id = kOutputLevel, .number = levelWord, .derive = &ltpPowerModule::levelChanged},
            {.id = kOutputAdjust, .number = levelWord, .derive = &ltpPowerModule::levelChanged},
        }};
        if constexpr (hasPresence) {
            rows[3] = {.id = kPresence, .number = presenceWord, .derive = &ltpPowerModule::presenceChanged};
            rows[4] = {.id = kAmpPresence, .number = presenceWord, .derive = &ltpPowerModule::presenceChanged};
        }
        return rows;
    }

    static float& driveWord(Preset& s, int32_t) { return s.*Drive; }
    static float& levelWord(Preset& s, int32_t) { return s.outputLevel; }
    static float& presenceWord(Preset& s, int32_t) { return s.presence; }

    // Derive steps of the table's rows.
    void driveChanged(int32_t) { applyDrive(qvxSanitizedFloat(this->m_state.*Drive)); }
    void levelChanged(int32_t)
    {
        m_power.m_outputGain = this->outputGain(qvxSanitizedFloat(this->m_state.outputLevel), m_outputOffset);
    }
    void presenceChanged(int32_t)
    {
        m_power.m_presenceTravel = T(qvxSanitizedFloat(this->m_state.presence)) * T(0.1f);
        m_power.m_presence.setPosition(m_power.m_presenceTravel);
    }

    const float m_outputOffset;
    const bool m_boardArrow;
};

template <typename T, int Q, typename Preset, float Preset::*Drive>
const std::array<typename ltpPowerModule<T, Q, Preset, Drive>::Binding, ltpPowerModule<T, Q, Preset, Drive>::kRowCount>
    ltpPowerModule<T, Q, Preset, Drive>::kBindings = ltpPowerModule::bindings();
