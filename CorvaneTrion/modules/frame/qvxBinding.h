// A kind's parameters as data. Each row binds one stock id to the word of
// the kind's stored record that keeps its value, says how a value becomes
// that word and how the word reads back, and names the step that brings the
// circuit to the new word. The kind's setParameter and getParameter hand
// their arguments to the walks below with the kind's table:
//
//   bool setParameter(int32_t id, float f, int32_t i, bool b) override
//   {
//       return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
//   }
//
// A kind keeps its rows as a constant array inside bindingTable(), so the
// array's size is its rows' count and qvxBindingsAreSound checks the rows
// where they are compiled: a row with no word or two, or an id that two
// rows answer (the second would never be reached), does not build.
//
// Rows are plain words and function pointers, so a walk is a loop over a
// constant array that allocates nothing and calls nothing virtual. A set
// runs where the kind's setParameter runs: under the engine lock, after the
// typed setter's deriveParameter off it, so a derive step takes over what
// that staged when ownsDerived(), as a hand-written setter does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"

template <typename Kind, typename Record>
struct qvxBinding {
    int32_t id;        // the stock row answered
    int32_t part = 0;  // which of the kind's like parts (a band) the row sets; word and derive get it
    // The word, exactly one of the four:
    float& (*number)(Record&, int32_t) = nullptr;     // a float, set from f
    int32_t& (*integer)(Record&, int32_t) = nullptr;  // an int, set from i, read back as it stands
    int32_t& (*onOff)(Record&, int32_t) = nullptr;    // a switch, set from b: QVX_SWITCH_ON or 0
    // One button of a radio group sharing the word: switched on it stores
    // the row's part there; switched off it changes nothing and derives
    // nothing; it reads on while the word holds its part.
    int32_t& (*choice)(Record&, int32_t) = nullptr;
    // A number keeps what it was sent (the host reads it back sanitised)
    // unless the row stores it otherwise: the word for a value sent, and
    // the value a sanitised word reads back as.
    float (*toWord)(float) = nullptr;
    float (*fromWord)(float) = nullptr;
    void (Kind::*derive)(int32_t part) = nullptr;  // after the word is stored; null: nothing to derive
};

// Exactly one word in every row, and no id answered by two rows. A build
// that keeps every null check (the sanitizers') cannot compare a
// function's address with null while it compiles: there it holds every
// table sound, which the regular builds have checked.
#if defined(QVX_KEEPS_NULL_CHECKS) && !defined(__clang__)
#define QVX_BINDINGS_CHECKED 0
#else
#define QVX_BINDINGS_CHECKED 1
#endif
template <typename Table>
consteval bool qvxBindingsAreSound(const Table& table)
{
    if (!QVX_BINDINGS_CHECKED)
        return true;
    const size_t n = std::size(table);
    for (size_t r = 0; r < n; ++r) {
        const auto& row = table[r];
        const int words = int(row.number != nullptr) + int(row.integer != nullptr) + int(row.onOff != nullptr) +
                          int(row.choice != nullptr);
        if (words != 1)
            return false;
        for (size_t other = r + 1; other < n; ++other)
            if (table[other].id == row.id)
                return false;
    }
    return true;
}

// The generic setter: stores the value sent for id into its word, then runs
// the row's derive step. False for an id the table does not hold.
template <typename Kind, typename Record, typename Table>
bool qvxSetBound(Kind& kind, Record& record, const Table& table, int32_t id, float f, int32_t i, bool b)
{
    for (const auto& row : table) {
        if (row.id != id)
            continue;
        if (row.number)
            row.number(record, row.part) = row.toWord ? row.toWord(f) : f;
        else if (row.integer)
            row.integer(record, row.part) = i;
        else if (row.onOff)
            row.onOff(record, row.part) = b ? QVX_SWITCH_ON : 0;
        else if (!row.choice)
            return false;  // a row with no word answers nothing rather than write through null
        else if (b)
            row.choice(record, row.part) = row.part;
        else
            return true;
        if (row.derive)
            (kind.*row.derive)(row.part);
        return true;
    }
    return false;
}

// The generic getter: id's word as the host reads it. False for an id the
// table does not hold.
template <typename Record, typename Table>
bool qvxGetBound(Record& record, const Table& table, int32_t id, float* f, int32_t* i, bool* b)
{
    for (const auto& row : table) {
        if (row.id != id)
            continue;
        if (row.number) {
            const float v = qvxSanitizedFloat(row.number(record, row.part));
            *f = row.fromWord ? row.fromWord(v) : v;
        } else if (row.integer) {
            *i = row.integer(record, row.part);
        } else if (row.onOff) {
            *b = row.onOff(record, row.part) == QVX_SWITCH_ON;
        } else if (row.choice) {
            *b = row.choice(record, row.part) == row.part;
        } else {
            return false;
        }
        return true;
    }
    return false;
}
