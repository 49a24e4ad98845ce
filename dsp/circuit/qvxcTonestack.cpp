/*
 * Turns a parameter record, three knob values and a model id into ready filters. setup and the
 * knob setters store their input in params and end in update, which clears the path records, lets
 * the model's recipe fill them, scales their levels by the recipe's output level and configures
 * one section per record. The sample step then needs only those sections, sectionCount,
 * parallelPaths and bandGain. Outside changes to alternateCircuit or loadResistance take effect at
 * the next update.
 */
#include "dsp/circuit/qvxcTonestack.h"

#include <algorithm>
#include <cstring>

#include "base/core/qvxSampleUtil.h"

template <typename T, int Q>
void qvxcTonestackSection<T, Q>::configure(T sampleRate, const qvxcTonestackSectionParams* record)
{
    const float r1 = qvxSanitizedFloat(&record->r1);
    const float c1 = qvxSanitizedFloat(&record->c1);
    const float r2 = qvxSanitizedFloat(&record->r2);
    const float c2 = qvxSanitizedFloat(&record->c2);
    const float shelfFrequency = qvxSanitizedFloat(&record->shelfFrequency);
    const float shelfGainDb = qvxSanitizedFloat(&record->shelfGainDb);
    const float level = qvxSanitizedFloat(&record->level);
    const float directFrequency = qvxSanitizedFloat(&record->directFrequency);
    float q = qvxSanitizedFloat(&record->q);
    if (q <= 0.0f)
        q = 0.707f;

    // A band pass takes the whole section: both RC pairs and the shelf are ignored, and the second
    // filter is not run.
    if (directFrequency > 0.0f)
    {
        firstFilter.setSampleRate(sampleRate);
        firstFilter.setType(7);
        firstFilter.setFrequency(directFrequency);
        firstFilter.setQ(q);
        firstFilter.setGain(level);
        firstActive = true;
        secondActive = false;
        return;
    }

    firstActive = false;
    secondActive = false;
    bool levelApplied = false;
    if (c1 > 0.0f)
    {
        // The floors keep the division finite when a pot stands at 0 ohm. With 1 MOhm and 22 nF
        // the corner is 1 / (6.283185 x 0.022), about 7.23 Hz.
        const float fc = 1.0f / (6.283185f * std::max(r1, 1e-12f) * std::max(c1, 1e-12f));
        firstFilter.setSampleRate(sampleRate);
        firstFilter.setType(5);
        firstFilter.setFrequency(fc);
        firstFilter.setQ(q);
        firstFilter.setGain(level);
        firstActive = true;
        levelApplied = true;
    }
    if (c2 > 0.0f)
    {
        const float fc = 1.0f / (6.283185f * std::max(r2, 1e-12f) * std::max(c2, 1e-12f));
        secondFilter.setSampleRate(sampleRate);
        secondFilter.setType(4);
        secondFilter.setFrequency(fc);
        secondFilter.setQ(q);
        // The two filters run in series, so with a high pass already carrying the level this one
        // stays at 1; otherwise the level would be squared.
        secondFilter.setGain(levelApplied ? 1.0f : level);
        secondActive = true;
        levelApplied = true;
    }
    if (shelfFrequency > 0.0f)
    {
        secondFilter.setSampleRate(sampleRate);
        secondFilter.setType(9);
        secondFilter.setFrequency(shelfFrequency);
        secondFilter.setBandGainDB(shelfGainDb);
        secondFilter.setGain(levelApplied ? 1.0f : level);
        secondActive = true;
        levelApplied = true;
    }
    if (!levelApplied)
    {
        firstFilter.setupFlat(true);
        secondFilter.setupFlat(true);
    }
}

template <typename T, int Q>
qvxcTonestack<T, Q>::qvxcTonestack()
    : sectionCount(0), alternateCircuit(false), sampleRate(T(44100)), parallelPaths(true), loadResistance(T(0))
{
    std::memset(sectionParams, 0, sizeof(sectionParams));
    std::memset(&params, 0, sizeof(params));
    std::fill(bandGain, bandGain + 5, T(0));
}

template <typename T, int Q>
qvxcTonestack<T, Q>::~qvxcTonestack() = default;

template <typename T, int Q>
void qvxcTonestack<T, Q>::setup(T rate, const qvxcTonestackParams* record)
{
    sampleRate = rate;
    std::memcpy(&params, record, sizeof(params));
    // Cleared before the rebuild, so an owner that wants the alternate circuit sets the switch
    // after setup and calls update again. loadResistance is kept.
    alternateCircuit = false;
    update();
}

template <typename T, int Q>
void qvxcTonestack<T, Q>::setBass(float value)
{
    params.bass = value;
    update();
}

template <typename T, int Q>
void qvxcTonestack<T, Q>::setMid(float value)
{
    params.mid = value;
    update();
}

template <typename T, int Q>
void qvxcTonestack<T, Q>::setTreble(float value)
{
    params.treble = value;
    update();
}

namespace
{
// Knob 0..10 to position 0..1. Positions beyond 0..1 would drive the tapers
// of the models out of their domain (values without meaning, or none at all),
// so the position is held at the ends of the knob's travel.
template <typename T>
T knobPosition(const float* knob)
{
    const T p = T(qvxSanitizedFloat(knob)) / T(10);
    return std::clamp(p, T(0), T(1));
}
}

template <typename T, int Q>
void qvxcTonestack<T, Q>::update()
{
    // Recipes write only the fields they use; the zeros left here keep the other filters off and
    // let q fall back to 0.707.
    std::memset(sectionParams, 0, sizeof(sectionParams));
    sectionCount = 0;
    parallelPaths = true;

    const T b = knobPosition<T>(&params.bass);
    const T m = knobPosition<T>(&params.mid);
    const T t = knobPosition<T>(&params.treble);
    const T levelDb = runModel(b, m, t);
    // No recipe, no records: with parallelPaths true and a count of 0 the sample step returns 0,
    // whatever the old sections still hold.
    if (sectionCount == 0)
        return;

    const T modelGain = qvxDbToLin(levelDb);
    for (int i = 0; i < sectionCount; ++i)
    {
        qvxcTonestackSectionParams& record = sectionParams[i];
        // Model 0 returns -5 dB, a factor of about 0.56, so its middle path at full travel goes
        // from 0.431 to 0.24.
        record.level = static_cast<float>(T(qvxSanitizedFloat(&record.level)) * modelGain);
        sections[i].configure(sampleRate, &record);
    }
}

template <typename T, int Q>
qvxcTonestackSectionParams* qvxcTonestack<T, Q>::appendSection()
{
    // Every recipe appends at most four records, so this never runs full.
    const int i = std::min(sectionCount, int32_t(kMaxSections - 1));
    sectionCount = i + 1;
    return &sectionParams[i];
}

template struct qvxcTonestackSection<float, 0>;
template struct qvxcTonestackSection<double, 1>;
// Covers only the members defined above; runModel and the section builders are instantiated in
// qvxcTonestackModels.cpp.
template class qvxcTonestack<float, 0>;
template class qvxcTonestack<double, 1>;
