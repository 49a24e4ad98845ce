// What the amplifier panels' tables share: a control bound to a parameter,
// the user moving it through the toolkit's simulator, the module read back
// through its locked getters, and the host's reports named by their stock
// names, so a table says what the host must have been told in its own words.
#pragma once

#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ampPanels {

// A knob of a panel: its XRC id, its parameter and the stock name the host
// hears (null for a parameter outside the host's automation list, of which
// the host hears nothing although the panel asks). The bench's row.
using KnobRow = qvxPanelBench::KnobRow;

// A value for row k of a table within the stock range of its parameter: all
// different, none at a range end, so a reflect that mixes two up shows. Every
// amplifier's output knob sends the same id, in decibels.
inline float distinctValue(const KnobRow& row, size_t k)
{
    return row.id == qvxcGenericAmpIds::kOutputAdjust ? -20.0f + 3.5f * float(k) : 0.5f + 0.75f * float(k);
}

template <typename E>
class AmpBench : public qvxPanelBench::Bench<E> {
protected:
    // The stock names of what the host was told from report number from on.
    std::vector<std::string> namesSince(size_t from)
    {
        std::vector<std::string> names;
        for (size_t k = from; k < this->host.reports.size(); ++k)
            names.push_back(this->engine->getAutomatableName(this->host.reports[k].index));
        return names;
    }
    size_t mark() const { return this->host.reports.size(); }
    // Events run until done holds: a loaded machine may handle the user's
    // events late. False after a generous deadline.
    bool until(const std::function<bool()>& done) { return qvxGuiPump::pumpUntil(done, 10000); }
    // The host heard of stockName alone since report number from, at least
    // once; with a null name, it heard nothing.
    void expectHostTold(size_t from, const char* stockName)
    {
        const std::vector<std::string> names = namesSince(from);
        if (!stockName) {
            EXPECT_TRUE(names.empty()) << names.front();
            return;
        }
        EXPECT_FALSE(names.empty()) << "the host heard nothing of " << stockName;
        for (const std::string& name : names)
            EXPECT_EQ(name, stockName);
    }
    void setActive(bool active)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            this->module->setEnabled(active);
        }
        this->panel->OnEnableDisable();
    }

    // Every knob of the table dragged by the user in turn: its parameter
    // takes the knob's value (a plain knob sends its fValue), the host hears
    // that parameter alone, and no other parameter of the table moves.
    void dragEveryKnob(const std::vector<KnobRow>& rows)
    {
        for (size_t k = 0; k < rows.size(); ++k) {
            const KnobRow& row = rows[k];
            SCOPED_TRACE(row.xrcId);
            auto* c = this->template control<qvxControl>(row.xrcId);
            ASSERT_NE(c, nullptr);
            ASSERT_FALSE(c->m_reversed || c->INTEGER_LOCKED) << "the shipped knobs are plain";
            std::vector<float> before;
            for (const KnobRow& other : rows)
                before.push_back(this->getFloat(other.id));
            const float start = c->fValue;
            const size_t from = mark();
            // Away from the nearer end, so that the knob has room to move.
            this->drag(c, c->fValue > 0.5f * (c->fMin + c->fMax) ? 24 : -24);
            until([&] { return c->fValue != start && this->getFloat(row.id) == c->fValue; });
            ASSERT_NE(c->fValue, start) << "the drag did not move the knob";
            EXPECT_FLOAT_EQ(this->getFloat(row.id), c->fValue);
            for (size_t j = 0; j < rows.size(); ++j) {
                if (j == k)
                    continue;
                EXPECT_EQ(this->getFloat(rows[j].id), before[j]) << rows[j].xrcId;
            }
            expectHostTold(from, row.hostName);
        }
    }

    // The module's values set behind the panel's back show on every knob
    // after a reflect, each on its own knob.
    void reflectEveryKnob(const std::vector<KnobRow>& rows)
    {
        for (size_t k = 0; k < rows.size(); ++k)
            this->setFloat(rows[k].id, distinctValue(rows[k], k));
        this->reflect();
        for (size_t k = 0; k < rows.size(); ++k) {
            auto* c = this->template control<qvxControl>(rows[k].xrcId);
            ASSERT_NE(c, nullptr) << rows[k].xrcId;
            EXPECT_FLOAT_EQ(c->fValue, distinctValue(rows[k], k)) << rows[k].xrcId;
        }
    }

    // The header buttons' place: the enable button is the group's corner.
    wxPoint headerPosition() { return this->panel->m_pEnableButton->GetPosition(); }
};

}  // namespace ampPanels
