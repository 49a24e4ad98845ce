// What power_03 to power_06 share as modules around their long-tailed-pair
// section: the category, the return to rest, the knobs (drive, output level
// and, where the record holds one, presence), the circuit's preparation from
// the record and the family's tweak board. Each kind keeps its record, its
// defaults, what its drive sets, the order of its preparation and its sample
// loop; the loop stays a plain member of the kind so that both sample-loop
// builds take it in (qvxWideIsa.h).
#pragma once

#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerSection.h"
#include "CorvaneTrion/params/ids/ltpPowerModuleIds.h"
#include "engine/core/qvxEngineTypes.h"

template <typename T, int Q, typename Preset>
class ltpPowerModule : public qvxcModuleFrame<T, Q, Preset> {
public:
    int32_t getCategory() override { return QVX_CATEGORY_POWERAMPS; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { m_power.rest(); }

    // Every kind answers the same stock rows: the drive (power_05's master),
    // the output level on two ids and, with a presence network, the presence
    // on two ids.
    bool setParameter(int32_t id, float f, int32_t, bool) override
    {
        Preset& s = this->m_state;
        switch (id) {
        case ltpPowerModuleIds::kDrive:
            applyDrive(this->storeRaw(s.*m_drive, f));
            return true;
        case ltpPowerModuleIds::kOutputLevel:
        case ltpPowerModuleIds::kOutputAdjust:
            m_power.m_outputGain = this->outputGain(this->storeRaw(s.outputLevel, f), m_outputOffset);
            return true;
        case ltpPowerModuleIds::kPresence:
        case ltpPowerModuleIds::kAmpPresence:
            if constexpr (hasPresence) {
                m_power.m_presenceTravel = T(this->storeRaw(s.presence, f)) * T(0.1f);
                m_power.m_presence.setPosition(m_power.m_presenceTravel);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    bool getParameter(int32_t id, float* f, int32_t*, bool*) override
    {
        const Preset& s = this->m_state;
        switch (id) {
        case ltpPowerModuleIds::kDrive:
            *f = qvxSanitizedFloat(s.*m_drive);
            return true;
        case ltpPowerModuleIds::kOutputLevel:
        case ltpPowerModuleIds::kOutputAdjust:
            *f = qvxSanitizedFloat(s.outputLevel);
            return true;
        case ltpPowerModuleIds::kPresence:
        case ltpPowerModuleIds::kAmpPresence:
            if constexpr (hasPresence) {
                *f = qvxSanitizedFloat(s.presence);
                return true;
            }
            return false;
        default:
            return false;
        }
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
    // drive: the record's drive (or master) field; outputOffset: the stored
    // output level that the output gain takes as 0 dB; boardArrow: a picture
    // between the pair and the output stage on the tweak board.
    ltpPowerModule(qvxcGenericNative<T, Q>* engine, float Preset::*drive, float outputOffset, bool boardArrow)
        : qvxcModuleFrame<T, Q, Preset>(engine), m_drive(drive), m_outputOffset(outputOffset), m_boardArrow(boardArrow)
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

    float Preset::*const m_drive;
    const float m_outputOffset;
    const bool m_boardArrow;
};
