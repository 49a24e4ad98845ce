#include "dsp/cabinet/speaker_model.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "base/core/qvxRecordIO.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

namespace {
constexpr int kBlockSize = kSpeakerModelFileSize - 8;        // all but the two marker words
constexpr int kRecordSize = 36;
constexpr int kOldRecordSize = 20;

int32_t flagWord(const uint8_t* at)
{
    return qvxGetLEInt32(at) == QVX_SWITCH_ON ? QVX_SWITCH_ON : 0;
}

// The whole file, or nothing when it can't be read or isn't of either layout.
bool readWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Opened as every stored file is: a FIFO or a device at the path is
    // refused at once instead of waited on.
    qvxFile file(path, qvxFile::modeRead);
    if (!file.IsOpened())
        return false;
    const wxFileOffset size = file.Length();
    if (size != kSpeakerModelFileSize && size != kSpeakerModelOldFileSize)
        return false;
    int32_t length = 0;
    const std::unique_ptr<uint8_t[]> whole(file.readAll(length));
    if (!whole || length != size)
        return false;
    bytes.assign(whole.get(), whole.get() + length);
    return true;
}
}

std::string qvxSpeakerModelPath(int modelNumber)
{
    return qvxDataFolder() + "/speakers/model_" + std::to_string(modelNumber) + ".eq8";
}

template <typename T, int Q>
speaker_model<T, Q>::speaker_model() : m_post1(1, T(44100)), m_post2(1, T(44100))
{
}

template <typename T, int Q>
bool speaker_model<T, Q>::readFile(const std::string& path, float sampleRate)
{
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes))
        return false;

    // The current layout's block after the markers; an old file is widened to it.
    std::vector<uint8_t> block(kBlockSize, 0);
    const bool old = bytes.size() == size_t(kSpeakerModelOldFileSize);
    if (!old)
        std::memcpy(block.data(), bytes.data() + 8, kBlockSize);
    else {
        const uint8_t* src = bytes.data() + 4;
        for (int i = 0; i < 8; ++i) {
            qvxPutLEInt32(block.data() + 4 * i, flagWord(src + 4 * i));
            qvxPutLEInt32(block.data() + 32 + 4 * i, flagWord(src + 32 + 4 * i));
            std::memcpy(block.data() + 64 + kRecordSize * i, src + 64 + kOldRecordSize * i, kOldRecordSize);
        }
    }

    for (int i = 0; i < 8; ++i) {
        m_bandOn[i] = qvxGetLEInt32(block.data() + 4 * i) == QVX_SWITCH_ON;
        m_secondOrder[i] = qvxGetLEInt32(block.data() + 32 + 4 * i) == QVX_SWITCH_ON;
        const uint8_t* r = block.data() + 64 + kRecordSize * i;
        qvxcGenfilterSettings settings{};
        settings.frequency = qvxGetLEFloat(r);
        settings.bandGainDb = qvxGetLEFloat(r + 4);
        settings.q = qvxGetLEFloat(r + 8);
        settings.gainDb = qvxGetLEFloat(r + 12);
        settings.type = qvxGetLEInt32(r + 16);
        m_bands[i].m_sampleRate = T(sampleRate);
        m_bands[i].applySettings(&settings);
    }

    if (old) {
        std::vector<uint8_t> current(kSpeakerModelFileSize, 0);
        qvxPutLEInt32(current.data(), QVX_SWITCH_ON);
        qvxPutLEInt32(current.data() + 4, QVX_SWITCH_ON);
        std::memcpy(current.data() + 8, block.data(), kBlockSize);
        // The settings are in use whatever happens to the file; a folder we
        // may not write keeps the old file, which converts again next time.
        if (!qvxWriteFileReplacing(path, current.data(), current.size()))
            QVX_LOG(QVX_LOG_WARNING, "Could not rewrite speaker model %s in the current layout", path.c_str());
    }
    return true;
}

template <typename T, int Q>
int speaker_model<T, Q>::load(float sampleRate, int modelNumber)
{
    const bool loaded = readFile(qvxSpeakerModelPath(modelNumber), sampleRate);

    m_post1.setupLS(T(sampleRate), T(230), T(4), T(0.5f));
    m_post2.setupLP(T(sampleRate), std::min(T(10000), T(0.49f) * T(sampleRate)), T(1));

    if (!loaded) {
        // Loads run under the engine lock: the message box is posted, never waited for.
        qvxMessageNoWaitZone noWait;
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "The speaker model you selected could not be loaded.\nA file is either out of date or corrupt.");
        std::fill(std::begin(m_bandOn), std::end(m_bandOn), false);
        QVX_LOG(QVX_LOG_ERROR, "Could not load speaker model %d.\nA file may be corrupt or missing", modelNumber);
    }
    return loaded ? 1 : 0;
}

template class speaker_model<float, 0>;
template class speaker_model<double, 1>;
