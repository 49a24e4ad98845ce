// qvxcBlockRamp: a setting that setters move between blocks and the block
// moves smoothly. A host sends a new value once per block; applied at once,
// the value steps at the block rate and the steps ring as lines around
// every tone (zipper). Here the block that follows a change moves from where
// the value stood to the new one, linearly, reaching it at its last sample,
// so values sent once per block join into a continuous line.
//
// Gains read it per sample (at). Settings derived from it (coefficients,
// curves) follow it in short sub-blocks (qvxRunInSubBlocks), each derived
// from the value at its last sample. A value that does not move reads back
// exactly as it was set: with no change nothing differs from a plain field.
//
// A gain ramp (qvxRampShape::ratio) moves by a constant ratio per sample
// instead, a straight line in dB as the level knobs' laws are: joined at the
// block edges, the gain follows a host's ramp of a level knob without the
// bend a straight line between two gains leaves in every block. A gain
// that starts at 0 or changes sign moves linearly; one sent to 0 stops at
// once, as the silence level asks.
//
// The setter's side (setTarget, jumpTo) and the block's side (beginBlock,
// at, endBlock) run under the engine lock; nothing here allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

enum class qvxRampShape { line, ratio };

template <typename V, qvxRampShape Shape = qvxRampShape::line>
class qvxcBlockRamp {
public:
    // The setter's side: the next block moves to value.
    void setTarget(V value) { m_target = value; }
    // No ramp: preparation, and everything before the first block.
    void jumpTo(V value)
    {
        m_target = m_value = value;
        m_count = 0;
    }
    V target() const { return m_target; }

    // The start of a block of count samples; answers whether the value moves
    // in it.
    bool beginBlock(int32_t count)
    {
        // A value that is no number cannot be moved toward: it is taken as it is.
        if (!std::isfinite(double(m_value)) || !std::isfinite(double(m_target)))
            m_value = m_target;
        // A gain sent to 0 is the silence level: silence comes at once.
        if (Shape == qvxRampShape::ratio && m_target == V(0))
            m_value = m_target;
        m_count = (m_value != m_target && count > 0) ? count : 0;
        if (m_count > 0) {
            m_from = double(m_value);
            m_byRatio = Shape == qvxRampShape::ratio && m_from * double(m_target) > 0.0;
            m_step = (m_byRatio ? std::log(double(m_target) / m_from) : double(m_target) - m_from) / double(m_count);
        }
        return m_count > 0;
    }
    // Both at once, for a ramp that follows a field its setters write.
    bool follow(V value, int32_t count)
    {
        setTarget(value);
        return beginBlock(count);
    }
    bool moving() const { return m_count > 0; }
    // The value at sample i of the block; the last sample has the target.
    V at(int32_t i) const
    {
        if (m_count == 0)
            return m_value;
        if (i + 1 >= m_count)
            return m_target;
        return V(m_byRatio ? m_from * std::exp(m_step * double(i + 1)) : m_from + m_step * double(i + 1));
    }
    // The end of the block: the value stands at its target.
    void endBlock()
    {
        m_value = m_target;
        m_count = 0;
    }

private:
    V m_value = V(0);    // where the value stands between blocks
    V m_target = V(0);   // where the next block takes it
    // The moving value is worked out in double in both engines: a float's
    // rounding would repeat with every block and line up at the block rate.
    double m_from = 0.0; // the block's start
    double m_step = 0.0; // per sample; of the logarithm when by ratio
    bool m_byRatio = false;
    int32_t m_count = 0; // the block's length while it moves, else 0
};

// The sub-block in which settings derived from a moving ramp are renewed:
// short enough that their steps stay far below the block rate's lines,
// long enough that deriving stays a small share of the block.
inline constexpr int32_t kQvxRampSubBlock = 8;

// Runs a block of count samples as run(from, n): at once when nothing moves,
// else in sub-blocks, each after derive(last), where last is the index of
// the sub-block's last sample in the block.
template <typename Derive, typename Run>
void qvxRunInSubBlocks(int32_t count, bool moving, Derive&& derive, Run&& run)
{
    if (!moving) {
        run(int32_t(0), count);
        return;
    }
    for (int32_t from = 0; from < count; from += kQvxRampSubBlock) {
        const int32_t n = std::min(kQvxRampSubBlock, count - from);
        derive(from + n - 1);
        run(from, n);
    }
}

// A value that a setter writes into a field and the block reads as it
// moves: the field as the ramp follows it, block by block. Before its first
// block it reads the field itself. Gains (qvxcFollowedGain) move by ratio.
template <typename V, qvxRampShape Shape>
class qvxcFollowed {
public:
    explicit qvxcFollowed(const V& field) : m_field(field) {}
    qvxcFollowed(const qvxcFollowed&) = delete;
    qvxcFollowed& operator=(const qvxcFollowed&) = delete;

    bool beginBlock(int32_t count)
    {
        if (!m_seen) {
            m_ramp.jumpTo(m_field);
            m_seen = true;
        }
        return m_ramp.follow(m_field, count);
    }
    // Whether the value moves in the block that beginBlock began.
    bool moving() const { return m_ramp.moving(); }
    void endBlock() { m_ramp.endBlock(); }
    V at(int32_t i) const { return m_seen ? m_ramp.at(i) : m_field; }

private:
    const V& m_field;
    qvxcBlockRamp<V, Shape> m_ramp;
    bool m_seen = false;
};

template <typename V>
using qvxcFollowedGain = qvxcFollowed<V, qvxRampShape::ratio>;
