#include "dsp/convolver/qvxImpulseExtent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "dsp/convolver/qvxImpulsePreparation.h"
#include "dsp/convolver/qvxResample.h"
#include "dsp/convolver/qvxcConvolver.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

namespace {

// The frames the loader reads (at most maxFrames) and their rate; false for
// a file either loader would refuse before reading its samples.
bool readHeader(const wxString& path, int64_t maxFrames, int64_t& frames, int& rate)
{
    if (path.empty())
        return false;
    // Counting is no load: a file that is not there, or cannot be read, is
    // the load's to report, so the file layer is not asked to open it.
    const wxScopedCharBuffer name = path.utf8_str();
    struct stat st;
    if (stat(name.data(), &st) != 0 || !S_ISREG(st.st_mode) || access(name.data(), R_OK) != 0)
        return false;
    qvxmmFileHandling file(path, qvxmmFileHandling::MODE_RIFF, false);
    if (!file.isOpen())
        return false;
    const int channels = file.getChannels();
    rate = file.getSampleRate();
    if ((channels != 1 && channels != 2) || rate <= 0)
        return false;
    frames = std::clamp<int64_t>(file.getDataSize(), 0, maxFrames);
    return frames > 0;
}

}  // namespace

int64_t qvxFFTImpulseFrames(const wxString& path, float targetRate)
{
    int64_t frames = 0;
    int rate = 0;
    if (!(targetRate > 0.0f) || std::isinf(targetRate) || !readHeader(path, kQvxImpulseMaxFileFrames, frames, rate))
        return 0;
    // The loader's own length rule; the sample type does not enter it.
    const int64_t prepared = qvxResample<float, 0>(float(rate), targetRate).resampledLength(frames);
    return prepared < 0 || prepared > kQvxImpulseMaxPreparedFrames ? 0 : prepared;
}

int64_t qvxCabinetImpulseTaps(const wxString& path, float targetRate)
{
    int64_t frames = 0;
    int rate = 0;
    if (!(targetRate > 0.0f) || std::isinf(targetRate) ||
        !readHeader(path, qvxcConvolver<float, 0>::kMaxFileFrames, frames, rate))
        return 0;
    // Rounded up, and a sample more: the estimate may not fall short of the taps.
    const double taps = std::ceil(double(frames) * double(targetRate) / double(rate)) + 1.0;
    return taps > double(qvxcConvolver<float, 0>::kMaxTaps) ? 0 : int64_t(taps);
}
