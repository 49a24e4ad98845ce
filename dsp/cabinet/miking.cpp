/*
 * Turns the microphone and cabinet settings into what the per-sample loop needs: a delay line and
 * a gain for each speaker and channel, then the filters. prepare places the speakers, gets each
 * flight time from getPathDelay and derives the gain from that same delay, so timing and level
 * stay matched. It frees and rebuilds the lines that the sample loop dereferences, so the two must
 * not overlap.
 */
#include "dsp/cabinet/miking.h"

#include <algorithm>
#include <cmath>

#include "base/core/qvxSampleUtil.h"

// Filter types: 1 peaking, 2 low shelf, 3 high shelf, 5 high pass.
const qvxMicrophoneModel qvxMicrophoneModels[20] = {
    {"SX57", 2, {{5, 150, 1.0f, 0}, {1, 6300, 0.7f, 6}}},
    {"MDX421 U", 2, {{3, 2300, 1.0f, 3}, {5, 140, 1.3f, 0}}},
    {"MDX441 Normal", 2, {{1, 7100, 0.4f, 10}, {5, 75, 0.8f, 0}}},
    {"MDX441 6dB Bass cut", 3, {{1, 7100, 0.4f, 10}, {5, 75, 0.8f, 0}, {2, 190, 1.0f, -6}}},
    {"MDX441 9dB Bass cut", 3, {{1, 7100, 0.4f, 10}, {5, 75, 0.8f, 0}, {2, 190, 1.0f, -9}}},
    {"MDX441 12dB Bass cut", 3, {{1, 7100, 0.4f, 10}, {5, 75, 0.8f, 0}, {2, 190, 1.0f, -12}}},
    {"MDX441 18dB Bass cut", 3, {{1, 7100, 0.4f, 10}, {5, 75, 0.8f, 0}, {2, 190, 1.0f, -18}}},
    {"UX87 Omni", 2, {{1, 9000, 0.5f, 9}, {5, 49, 0.7f, 0}}},
    {"UX87 Cardioid", 2, {{1, 9000, 0.5f, 3}, {5, 72, 0.7f, 0}}},
    {"UX87 Figure 8", 2, {{1, 6000, 0.5f, 3}, {5, 127, 0.8f, 0}}},
    {"UX87 Omni Bass cut", 2, {{1, 9000, 0.5f, 9}, {5, 49, 0.1f, 0}}},
    {"UX87 Cardioid Bass cut", 2, {{1, 9000, 0.5f, 3}, {5, 72, 0.1f, 0}}},
    {"UX87 Figure 8 Bass cut", 2, {{1, 6000, 0.5f, 3}, {5, 127, 0.2f, 0}}},
    {"KMX84", 1, {{5, 10, 0.1f, 0}}},
    {"X414 Omni", 1, {{1, 6300, 0.4f, 5}}},
    {"X414 Cardioid", 2, {{1, 6300, 0.4f, 9}, {1, 2000, 2.0f, -3}}},
    {"X414 Omni 75 Hz cut", 2, {{1, 6300, 0.4f, 5}, {5, 75, 0.7f, 0}}},
    {"X414 Cardioid 75 Hz cut", 3, {{1, 6300, 0.4f, 9}, {1, 2000, 2.0f, -3}, {5, 75, 0.7f, 0}}},
    {"X414 Omni 150 Hz cut", 2, {{1, 6300, 0.4f, 5}, {5, 150, 0.7f, 0}}},
    {"X414 Cardioid 150 Hz cut", 3, {{1, 6300, 0.4f, 9}, {1, 2000, 2.0f, -3}, {5, 150, 0.7f, 0}}},
};

template <typename T, int Q>
miking<T, Q>::miking() : m_finalFilter(1, T(44100))
{
}

// The microphone stands radius from the baffle's centre in direction angle, shifted 0.11 m to its
// side; the straight line from there to the speaker is truncated to samples. For a centred
// speaker, no offset and z = 0.1 the line is sqrt(0.01 + 0.0121) = 0.1487 m, which at 44100 Hz and
// 330 m/s gives 19 samples.
template <typename T, int Q>
int32_t miking<T, Q>::getPathDelay(float x, float y, float z, float angle, float radius, int side, float sampleRate)
{
    const double dx = double(radius) * std::cos(double(angle)) + 0.11 * side - double(x);
    const double dy = double(radius) * std::sin(double(angle)) - double(y);
    return qvxCabinetSamples(std::sqrt(double(z) * z + dx * dx + dy * dy), double(sampleRate));
}

template <typename T, int Q>
void miking<T, Q>::prepare(float sampleRate, const mikingParams* mic, const cabinetBoxParams* cabinet)
{
    for (auto& path : m_pathLines)
        for (auto& line : path)
            line.reset();
    m_micOff = mic->on == 0;
    // The lines are already gone while m_pathCount keeps its earlier value, so m_micOff has to be
    // tested before a path is used.
    if (m_micOff)
        return;

    // Only the layouts the speakers page writes exist: any other count would
    // index past the paths, so it picks up nothing.
    const int32_t speakers = cabinet->speakers;
    m_pathCount = speakers == 1 || speakers == 2 || speakers == 4 ? speakers : 0;
    const float z = qvxSanitizedFloat(mic->distance);
    const float angle = qvxSanitizedFloat(mic->angle);
    const float r = qvxSanitizedFloat(mic->coneOffset);
    const float w = qvxSanitizedFloat(cabinet->width);
    const float h = qvxSanitizedFloat(cabinet->height);

    m_finalFilter.setupHSm(T(sampleRate), T(4500), T(0), T(0.5f));
    // The shelf drops 3 dB per metre of offset: 0.1 m gives -0.3 dB.
    m_finalFilter.setBandGainDB(T(-3.0f * r));

    // Two speakers use the first two x values with y at 0: a cabinet 0.8 m wide puts them at 0.2
    // and -0.2 m.
    const float centres[4][2] = {{w / 4, h / 4}, {-w / 4, h / 4}, {w / 4, -h / 4}, {-w / 4, -h / 4}};
    const qvxMicrophoneModel* model =
        mic->model >= 0 && mic->model < 20 ? &qvxMicrophoneModels[mic->model] : nullptr;
    for (int c = 0; c < 2; ++c) {
        const int side = c == 0 ? -1 : 1;
        double weights[kMaxPaths] = {};
        double sum = 0;
        for (int j = 0; j < m_pathCount; ++j) {
            const float x = m_pathCount == 1 ? 0.0f : centres[j][0];
            const float y = m_pathCount == 4 ? centres[j][1] : 0.0f;
            const int32_t n = getPathDelay(x, y, z, angle, r, side, sampleRate);
            m_pathLines[j][c] = std::make_unique<qvxcDelayline<T, Q>>(n);
            // The floor of 1 cm caps a weight at 100 and avoids a division by zero when the path
            // is shorter than one sample.
            const double metres = std::abs(n) * double(kSpeedOfSound) / double(sampleRate);
            weights[j] = 1.0 / std::max(metres, 0.01);
            sum += weights[j];
        }
        // Only now is sum complete. Distances of 0.2 m and 0.4 m weigh 5 and 2.5 and become gains
        // of 2/3 and 1/3, so adding speakers does not raise the total gain.
        for (int j = 0; j < m_pathCount; ++j)
            m_pathGains[j][c] = float(weights[j] / sum);

        if (!model)
            continue;
        for (int s = 0; s < model->stages; ++s) {
            const qvxMicrophoneStage& st = model->stage[s];
            qvxcGenfilter<T, Q>& f = m_micFilters[s][c];
            f.setSampleRate(T(sampleRate));
            f.setType(st.type);
            f.setQ(T(st.q));
            f.setFrequency(T(st.frequency));
            if (st.type >= 1 && st.type <= 3)
                f.setBandGainDB(T(st.gainDb));
        }
        m_filterCount = model->stages;
    }
}

template class miking<float, 0>;
template class miking<double, 1>;
