// A speaker in its cabinet before a microphone: the speaker type's response
// as eight band filters read from a speaker-model file, two fixed filters,
// the speaker's distortion, the box and the microphone.
//
// Speaker-model files ("<data>/speakers/model_<n>.eq8"), little-endian:
//   current, 384 bytes: 2006, 2006; band-on words [8] at 8; second-order
//     words [8] at 40; eight 36-byte qvxcGenfilterSettings at 72 + 36 i;
//     24 reserved zero bytes at 360;
//   old, 228 bytes: one marker word; band-on [8] at 4; second-order [8] at 36;
//     eight 20-byte records (the settings' first five words) at 68 + 20 i.
// A flag is on only when its word is 2006. An old file is rewritten in the
// current layout when it has been read.
#pragma once

#include <cstdint>
#include <string>

#include "dsp/cabinet/cabinetBox.h"
#include "dsp/cabinet/miking.h"
#include "dsp/cabinet/speaker_dist.h"
#include "dsp/filters/qvxcGenfilter.h"

inline constexpr int32_t kSpeakerModelFileSize = 384;
inline constexpr int32_t kSpeakerModelOldFileSize = 228;

// The path of speaker type n's file in the data folder.
std::string qvxSpeakerModelPath(int modelNumber);

template <typename T, int Q>
class speaker_model
{
public:
    speaker_model();
    virtual ~speaker_model() = default;
    speaker_model(const speaker_model&) = delete;
    speaker_model& operator=(const speaker_model&) = delete;

    // Prepare time: reads the model's file into the band filters and sets the
    // post filters. 1 when read; 0 when not (the user is told, the error
    // logged, and the bands bypassed until a later load succeeds).
    int load(float sampleRate, int modelNumber);

    // One sample of channel 0 or 1 through bands, post filters, distortion,
    // box and microphone. Audio thread.
    T processSample(float input, int c)
    {
        T x = T(input);
        for (int i = 0; i < 8; ++i)
            if (m_bandOn[i])
                x = m_secondOrder[i] ? m_bands[i].processSecondOrder(x, c) : m_bands[i].processFirstOrder(x, c);
        x = m_post2.processSecondOrder(m_post1.processSecondOrder(x, c), c);
        const T d = m_speakerDist.processSample(x, c);

        T r = 0;
        for (auto& line : m_cabinet.m_lines)
            r += line[c]->process(d);
        // Reflections at a quarter of a fifth of the direct sound's level.
        const T y0 = m_cabinet.m_directFilter.processFirstOrder(d, c) +
                     T(0.25f) * T(0.2f) * m_cabinet.m_reflectionFilter.processFirstOrder(r, c);
        const T y = m_cabinet.m_cabinetFilters[2].processSecondOrder(
            m_cabinet.m_cabinetFilters[1].processSecondOrder(m_cabinet.m_cabinetFilters[0].processSecondOrder(y0, c), c),
            c);
        if (m_miking.m_micOff)
            return y;

        T m = 0;
        for (int p = 0; p < m_miking.m_pathCount; ++p)
            m += m_miking.m_pathLines[p][c]->process(y) * T(m_miking.m_pathGains[p][c]);
        for (int s = 0; s < m_miking.m_filterCount; ++s)
            m = m_miking.m_micFilters[s][c].processSecondOrder(m, 0);
        return m_miking.m_finalFilter.processFirstOrder(m, c);
    }

    miking<T, Q> m_miking;
    cabinetBox<T, Q> m_cabinet;
    speaker_dist<T, Q> m_speakerDist;
    bool m_bandOn[8] = {};              // band i takes part
    bool m_secondOrder[8] = {};         // band i runs as a biquad, else first order
    qvxcGenfilter<T, Q> m_bands[8];     // the speaker type's response
    qvxcGenfilter<T, Q> m_post1;        // low shelf 230 Hz, +4 dB
    qvxcGenfilter<T, Q> m_post2;        // low pass at 10 kHz (below 0.49 x rate)

private:
    bool readFile(const std::string& path, float sampleRate);
};

extern template class speaker_model<float, 0>;
extern template class speaker_model<double, 1>;
