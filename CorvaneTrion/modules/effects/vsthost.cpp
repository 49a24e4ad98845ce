#include "CorvaneTrion/modules/effects/vsthost.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxcGenericNative.h"
#include "base/core/qvxSampleUtil.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "engine/vsthost/qvxVSThostGuiSeam.h"

namespace {

constexpr int32_t kMaxData = 10240;
// What a plug-in hears as silence: far under any signal (-300 dB), far over
// the rack's anti-denormal noise (1e-20), which a plug-in that rounds or
// quantises would turn into sound of its own.
constexpr double kSilenceFloor = 1e-15;

template <typename T>
T quietened(T x)
{
    return std::fabs(x) < T(kSilenceFloor) ? T(0) : x;
}

template <typename T>
T levelToGain(float level)
{
    const float l = qvxSanitizedFloat(level);
    if (l == -FLT_MAX)
        return T(0);
    return T(std::exp(double(l) / 8.656));
}

}  // namespace

template <typename T, int Q>
const double* vsthost<T, Q>::roadTaps()
{
    // A windowed sinc: cut-off a quarter of the internal rate's Nyquist
    // frequency (the stream's), Kaiser window, normalised to a DC gain of 1.
    static const std::array<double, kRoadTaps> taps = [] {
        const auto besselI0 = [](double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k) {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        constexpr double beta = 7.857;
        constexpr double pi = 3.14159265358979323846;
        constexpr double middle = (kRoadTaps - 1) / 2.0;
        std::array<double, kRoadTaps> h{};
        double sum = 0.0;
        for (int32_t n = 0; n < kRoadTaps; ++n) {
            const double t = double(n) - middle;
            const double sinc = t == 0.0 ? 0.25 : std::sin(pi * 0.25 * t) / (pi * t);
            const double r = t / middle;
            h[size_t(n)] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
            sum += h[size_t(n)];
        }
        for (double& v : h)
            v /= sum;
        return h;
    }();
    return taps.data();
}

template <typename T, int Q>
double vsthost<T, Q>::RoadDown::step(const double* four)
{
    for (int k = 0; k < 4; ++k) {
        at = at == 0 ? kRoadTaps - 1 : at - 1;
        x[at] = x[at + kRoadTaps] = four[k];
    }
    // x[at] is the newest: tap n meets the sample n steps back.
    const double* h = roadTaps();
    double y = 0.0;
    for (int32_t n = 0; n < kRoadTaps; ++n)
        y += h[n] * x[at + n];
    return y;
}

template <typename T, int Q>
void vsthost<T, Q>::RoadUp::step(double v, double* four)
{
    at = at == 0 ? kPhaseTaps - 1 : at - 1;
    s[at] = s[at + kPhaseTaps] = v;
    // The stream sample stands for four internal ones, three of them zero:
    // phase p of the output meets taps p, p + 4, ..., gained by four.
    const double* h = roadTaps();
    for (int p = 0; p < 4; ++p) {
        double y = 0.0;
        for (int32_t q = 0; 4 * q + p < kRoadTaps; ++q)
            y += h[4 * q + p] * s[at + q];
        four[p] = 4.0 * y;
    }
}

template <typename T, int Q>
int32_t vsthost<T, Q>::getLatencySamples()
{
    const int32_t own = m_pHost->isLoaded() ? std::max(m_pHost->effect()->initialDelay, int32_t(0)) : 0;
    if constexpr (Q == 0)
        return own;
    else
        return kRoadLatency + 4 * std::min(own, int32_t(1) << 24);
}

template <typename T, int Q>
vsthost<T, Q>::vsthost(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_pHost(std::make_unique<qvxVSThost>()),
      m_life(std::make_shared<vsthostLife>())
{
    m_life->module = this;
    roadTaps();
    m_bAutoScanVSTs = engine ? engine->getOptionBool("Auto Scan VSTs", true) : true;
    m_bAutoScanAsRead = m_bAutoScanVSTs;
    m_pHost->m_pbAutoScan = &m_bAutoScanVSTs;
}

template <typename T, int Q>
vsthost<T, Q>::~vsthost()
{
    {
        std::lock_guard<std::mutex> lock(m_life->lock);
        m_life->module = nullptr;
    }
    // Only a choice made in this module's manager is written: a rack of many
    // modules going away rewrites the file once per change, not once each.
    if (this->m_pEngine && m_bAutoScanVSTs != m_bAutoScanAsRead)
        this->m_pEngine->setOptionBool("Auto Scan VSTs", m_bAutoScanVSTs);
}

template <typename T, int Q>
bool vsthost<T, Q>::inflateChunk(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    z_stream z{};
    // 15 + 32: the window of a zlib stream, with the header (zlib or gzip) detected.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    uint8_t block[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = block;
        z.avail_out = sizeof block;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        const size_t got = sizeof block - z.avail_out;
        if (out.size() + got > kVsthostMaxInflated) {
            r = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), block, block + got);
        if (r == Z_OK && got == 0 && z.avail_in == 0) {
            r = Z_DATA_ERROR;  // the stream ends before its end mark
            break;
        }
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

template <typename T, int Q>
int32_t vsthost<T, Q>::setPreset(const uint8_t* blob, int32_t length, int32_t type)
{
    const int32_t header = type == QVX_BLOB_SHORT ? 8 : (type == QVX_BLOB_LONG ? 44 : 0);
    // A longer record of an older version: its first bytes are a whole
    // record, judged like any other, so a refused one changes nothing.
    if (blob && header && length == header + kVsthostLongStateSize) {
        QVX_LOG(QVX_LOG_STATUS,
                "Module preset size differs from current version, probably an old version. Its first %d bytes are "
                "the record.",
                int32_t(sizeof(vsthostPreset)));
        return qvxcModuleCore<T, Q>::setPreset(blob, header + int32_t(sizeof(vsthostPreset)), type);
    }
    return qvxcModuleCore<T, Q>::setPreset(blob, length, type);
}

template <typename T, int Q>
int32_t vsthost<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    vsthostPreset& s = m_state;
    if (!data) {
        std::memset(s.szName, 0, sizeof s.szName);
        s.iUniqueID = 0;
        std::memset(s.data, 0, sizeof s.data);
        s.iDataSize = 0;
        s.iParamCount = 0;
        s.fInputLevel = 0.0f;
        s.fOutputLevel = 0.0f;
        s.iCompressed = 0;
        return 1;
    }
    // Checked in full before anything changes: a record that does not hold
    // together is refused and the module stays as it was.
    vsthostPreset in = s;
    std::memcpy(static_cast<void*>(&in), data, size_t(std::clamp(length, int32_t(0), int32_t(sizeof in))));
    if (in.iDataSize < 0 || in.iDataSize > kMaxData || in.iParamCount < 0 || in.iParamCount > in.iDataSize / 4 ||
        std::memchr(in.szName, 0, sizeof in.szName) == nullptr) {
        QVX_LOG(QVX_LOG_ERROR, "vsthost refuses a state record: data size %d, parameter count %d", in.iDataSize,
                in.iParamCount);
        return 0;
    }
    // The data stays as stored, compressed or not, until a plug-in takes it:
    // a program whose plug-ins are missing costs no more than its records.
    const bool compressed = in.iCompressed == 1 && in.iDataSize > 0;
    if (compressed && !isCompressedStreamStart(in.data, size_t(in.iDataSize))) {
        QVX_LOG(QVX_LOG_ERROR, "vsthost refuses a state record whose chunk is no zlib or gzip stream");
        return 0;
    }
    s = in;
    m_pendingState.emplace(in.data, in.data + in.iDataSize);
    m_bPendingCompressed = compressed;
    return 1;
}

template <typename T, int Q>
bool vsthost<T, Q>::isCompressedStreamStart(const uint8_t* data, size_t size)
{
    if (size < 2)
        return false;
    if (data[0] == 0x1f && data[1] == 0x8b)
        return size >= 3 && data[2] == 8;  // gzip, deflate
    // zlib: deflate with a window of at most 32 KiB, no preset dictionary,
    // and the header's own check.
    const unsigned cmf = data[0];
    const unsigned flg = data[1];
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

template <typename T, int Q>
uint8_t* vsthost<T, Q>::OnGetPreset()
{
    QVX_SCOPE(QVX_TNAME(Q, "vsthost", "OnGetPreset"));
    vsthostPreset& s = m_state;
    // A plug-in that could not be loaded keeps its id, name and data, so a
    // program saved on a system without it still brings it back elsewhere.
    if (m_pHost->isLoaded()) {
        s.iDataSize = 0;
        s.iParamCount = 0;
        s.iUniqueID = m_pHost->getUniqueID();
        s.iCompressed = 0;
        std::memset(s.szName, 0, sizeof s.szName);
        std::memcpy(s.szName, m_pHost->m_sName.data(), std::min(m_pHost->m_sName.size(), sizeof s.szName - 1));

        int32_t size = 0;
        uint8_t* chunk = m_pHost->getChunk(&size);
        QVX_LOG(QVX_LOG_VERBOSE, "m_pHost->getChunk returns %d bytes", size);
        std::vector<uint8_t> bytes;
        bool compressed = false;
        if (size > 0 && chunk) {
            bytes.assign(chunk, chunk + size);
            uLongf packedSize = compressBound(uLong(size));
            std::vector<uint8_t> packed(packedSize);
            if (compress2(packed.data(), &packedSize, chunk, uLong(size), Z_DEFAULT_COMPRESSION) == Z_OK &&
                packedSize < uLongf(size)) {
                bytes.assign(packed.data(), packed.data() + packedSize);
                compressed = true;
            }
        }
        delete[] chunk;
        QVX_LOG(QVX_LOG_VERBOSE, "Size is %d bytes after compression", int(bytes.size()));
        int32_t count = 0;
        if (bytes.empty()) {
            float* values = m_pHost->getParams(&count);
            if (values && count > 0) {
                const auto* p = reinterpret_cast<const uint8_t*>(values);
                bytes.assign(p, p + size_t(count) * sizeof(float));
            }
            delete[] values;
            QVX_LOG(QVX_LOG_VERBOSE, "m_pHost->getParams returns %d bytes (%d params) ", int(bytes.size()), count);
        }
        if (bytes.size() > size_t(kMaxData)) {
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_EXCLAMATION,
                       "The VST plug-in %s\nrequires a program storage larger than Corvane\ncan supply.\nIts "
                       "program has not been saved. You will have to recreate\nthe program the next time you open "
                       "this Corvane Duon preset.",
                       m_pHost->m_sName.c_str());
            // Nothing stored: no count either, so the record reads back whole.
            s.iParamCount = 0;
        } else {
            std::memcpy(s.data, bytes.data(), bytes.size());
            s.iDataSize = int32_t(bytes.size());
            s.iParamCount = count;
            s.iCompressed = compressed ? 1 : 0;
        }
    }
    auto* copy = new uint8_t[sizeof(vsthostPreset)];
    std::memcpy(copy, static_cast<const void*>(&s), sizeof(vsthostPreset));
    return copy;
}

template <typename T, int Q>
qvxWindowHandle vsthost<T, Q>::parentWindow()
{
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    qvxPanelHandle panel = this->getPanel();
    if (!gui || !panel || !gui->isGuiThread())
        return nullptr;
    return gui->windowOf(panel);
}

template <typename T, int Q>
void vsthost<T, Q>::clearRateFilters()
{
    for (int c = 0; c < 2; ++c) {
        m_down[c] = RoadDown{};
        m_up[c] = RoadUp{};
    }
}

template <typename T, int Q>
void vsthost<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "vsthost", "OnPrepare"));
    clearRateFilters();
    if (!m_pHost->isLoaded()) {
        QVX_LOG(QVX_LOG_WARNING,
                "Plug-in not loaded in vsthost<tFLOAT, tQUALITYMODE>::OnPrepare. Trying to load now...");
        // Under the engine lock: no manager opens here, and the player is
        // told once per plug-in the record names, not at every prepare.
        const uint32_t id = uint32_t(m_state.iUniqueID);
        m_pHost->loadPlugin(id, std::string(m_state.szName), nullptr, id != m_iToldMissing);
        if (!m_pHost->isLoaded() && id != 0)
            m_iToldMissing = id;
    }
    if (m_pHost->isLoaded()) {
        QVX_LOG(QVX_LOG_WARNING, "Plug-in loaded. Preparing...");
        if (m_pendingState) {
            std::vector<uint8_t>& p = *m_pendingState;
            bool whole = true;
            if (m_bPendingCompressed) {
                std::vector<uint8_t> inflated;
                whole = inflateChunk(p.data(), p.size(), inflated);
                p.swap(inflated);
            }
            if (!whole) {
                QVX_LOG(QVX_LOG_ERROR,
                        "vsthost: the stored chunk for %s does not inflate; the plug-in keeps its own state",
                        m_pHost->m_sName.c_str());
            } else if (m_state.iParamCount < 1) {
                m_pHost->setChunk(p.empty() ? nullptr : p.data(), int32_t(p.size()));
            } else {
                const int32_t count = std::min(m_state.iParamCount, int32_t(p.size() / 4));
                std::vector<float> values(static_cast<size_t>(count));
                if (count > 0)
                    std::memcpy(values.data(), p.data(), size_t(count) * sizeof(float));
                m_pHost->setParams(values.data(), count);
            }
            m_pendingState.reset();
        }
        this->setParameterFloat(vsthostIds::kInputLevel, qvxSanitizedFloat(m_state.fInputLevel));
        this->setParameterFloat(vsthostIds::kOutputLevel, qvxSanitizedFloat(m_state.fOutputLevel));
    } else {
        QVX_LOG(QVX_LOG_WARNING, "Plug-in %s (id %d) not loaded in vsthost::OnPrepare after all: %s", m_state.szName,
                m_state.iUniqueID, m_pHost->loadError().c_str());
        // The record stays as it was (a saved program keeps the missing
        // plug-in's levels too); the module passes its input through.
        m_InputGain = T(1);
        m_OutputGain = T(1);
    }
}

template <typename T, int Q>
void vsthost<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int32_t channels = std::clamp(channelCount, int32_t(1), int32_t(2));
    m_inputFollow.beginBlock(count);
    m_outputFollow.beginBlock(count);
    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = quietened(x[i] * m_inputFollow.at(i));
    }
    if constexpr (Q == 0) {
        float* b[2] = {buffers[0].data(), channels > 1 ? buffers[1].data() : nullptr};
        m_pHost->processReplacing(b, count, channels, this->getSampleRate());
        for (int c = 0; c < channels; ++c) {
            T* x = buffers[c].data();
            for (int32_t i = 0; i < count; ++i)
                x[i] *= m_outputFollow.at(i);
        }
    } else {
        // Piece by piece through fixed scratch room, so that a longer host
        // block is played in several plug-in blocks and nothing grows on the
        // audio thread: a piece's internal samples come down, go through the
        // plug-in and go back up into the very samples they came from.
        const int32_t m = count / 4;
        float* b[2] = {m_ScratchBuffers[0], channels > 1 ? m_ScratchBuffers[1] : nullptr};
        for (int32_t at = 0; at < m; at += kScratchFrames) {
            const int32_t piece = std::min(kScratchFrames, m - at);
            for (int c = 0; c < channels; ++c) {
                const T* x = buffers[c].data() + 4 * at;
                RoadDown& d = m_down[c];
                for (int32_t k = 0; k < piece; ++k) {
                    const double four[4] = {double(x[4 * k]), double(x[4 * k + 1]), double(x[4 * k + 2]),
                                            double(x[4 * k + 3])};
                    b[c][k] = float(quietened(d.step(four)));
                }
            }
            m_pHost->processReplacing(b, piece, channels, this->getSampleRate() * 0.25f);
            for (int c = 0; c < channels; ++c) {
                T* x = buffers[c].data() + 4 * at;
                RoadUp& u = m_up[c];
                double four[4];
                for (int32_t k = 0; k < piece; ++k) {
                    u.step(double(b[c][k]), four);
                    for (int p = 0; p < 4; ++p)
                        x[4 * k + p] = T(four[p]);
                }
            }
        }
        for (int c = 0; c < channels; ++c) {
            T* x = buffers[c].data();
            for (int32_t i = 0; i < 4 * m; ++i)
                x[i] *= m_outputFollow.at(i);
        }
    }
    m_inputFollow.endBlock();
    m_outputFollow.endBlock();
}

template <typename T, int Q>
void vsthost<T, Q>::OnMidiMessage(int32_t status, int32_t data1, int32_t data2)
{
    m_pHost->queueMidiEvent(uint8_t(status), uint8_t(data1), uint8_t(data2));
}

template <typename T, int Q>
void vsthost<T, Q>::levelChanged(int32_t part)
{
    // Without its plug-in the module passes its input through, as its
    // preparation leaves it: a level set meanwhile is kept for the plug-in
    // and heard once it is loaded, never before (a program saved so would
    // reload at another level).
    (part ? m_OutputGain : m_InputGain) = m_pHost->isLoaded() ? levelToGain<T>(levelWord(m_state, part)) : T(1);
}

template <typename T, int Q>
const auto& vsthost<T, Q>::bindingTable()
{
    static constexpr qvxBinding<vsthost<T, Q>, vsthostPreset> rows[] = {
        {.id = vsthostIds::kInputLevel, .number = levelWord, .derive = &vsthost::levelChanged},
        {.id = vsthostIds::kOutputLevel, .part = 1, .number = levelWord, .derive = &vsthost::levelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
void vsthost<T, Q>::toggleEditorNow()
{
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    qvxPanelHandle panel = this->getPanel();
    if (!panel)
        m_pHost->closeGUI();
    m_pHost->toggleGUI(gui && panel ? gui->windowOf(panel) : nullptr);
}

template <typename T, int Q>
bool vsthost<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The levels are kept; the rest are actions on the hosted plug-in.
    switch (id) {
    case vsthostIds::kProgram: m_pHost->loadPreset(i); return true;
    case vsthostIds::kManager:
        // Run, if at all, by deriveParameter before the lock was taken.
        return true;
    case vsthostIds::kProgramIndex: m_iProgramNameIndex = i; return true;
    case vsthostIds::kEditor: {
        // The window opens on the GUI thread, outside the engine lock, and
        // not at all when the module is gone by then.
        if (qvxVSThostGuiMaker* gui = qvxVSThostGui()) {
            std::shared_ptr<vsthostLife> life = m_life;
            gui->post([life] {
                std::lock_guard<std::mutex> lock(life->lock);
                if (life->module)
                    static_cast<vsthost*>(life->module)->toggleEditorNow();
            });
        }
        return true;
    }
    default: return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
    }
}

template <typename T, int Q>
bool vsthost<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    if (id == vsthostIds::kLoaded) {
        *b = m_pHost->isLoaded();
        return false;
    }
    if (id == vsthostIds::kProgramCount) {
        *i = std::min(m_pHost->programCount(), vsthostIds::kMaxListedPrograms);
        return false;
    }
    if (id == vsthostIds::kCurrentProgram) {
        *i = m_pHost->currentProgram();
        return false;
    }
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool vsthost<T, Q>::getParameterText(int32_t id, std::string* text)
{
    if (id == vsthostIds::kName) {
        // A plug-in that could not be loaded is still named by its record.
        *text = m_pHost->isLoaded() ? m_pHost->m_sName : std::string(m_state.szName);
    } else if (id == vsthostIds::kProgramName) {
        *text = m_pHost->getProgramName(m_iProgramNameIndex);
        m_iProgramNameIndex = -1;
    }
    return false;
}

template <typename T, int Q>
void vsthost<T, Q>::deriveParameter(int32_t id, float, int32_t, bool)
{
    if (id != vsthostIds::kManager)
        return;
    QVX_SCOPE(QVX_TNAME(Q, "vsthost", "deriveParameter"));
    // A caller that holds the engine lock would keep the rack waiting and
    // every question unasked for as long as the manager is open.
    if (!qvxMessageMayWait()) {
        QVX_LOG(QVX_LOG_WARNING, "The plug-in manager opens only from a caller that does not hold the engine lock");
        return;
    }
    qvxVSThostGuiMaker* gui = qvxVSThostGui();
    const qvxWindowHandle parent = parentWindow();
    if (!gui || !parent)
        return;
    const std::string path = gui->runManager(parent, &m_bAutoScanVSTs);
    if (!path.empty())
        swapInPlugin(path);
}

template <typename T, int Q>
bool vsthost<T, Q>::swapInPlugin(const std::string& path)
{
    QVX_SCOPE(QVX_TNAME(Q, "vsthost", "swapInPlugin"));
    auto fresh = std::make_unique<qvxVSThost>();
    fresh->m_pbAutoScan = &m_bAutoScanVSTs;
    if (!fresh->loadPlugin(path)) {
        QVX_LOG(QVX_LOG_WARNING, "The VST plug-in %s is not loaded: %s", path.c_str(), fresh->loadError().c_str());
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_EXCLAMATION, "The VST plug-in\n%s\ncould not be loaded: %s.",
                   path.c_str(), fresh->loadError().c_str());
        return false;
    }
    bool joined = false;
    {
        // The rack fades out, the hosts change places under the lock (a
        // pointer's work), and the rack fades back in with the new plug-in.
        std::optional<typename qvxcGenericNative<T, Q>::SwapFade> fade;
        if (this->m_pEngine && !this->isOffRack())
            fade.emplace(*this->m_pEngine);
        qvxEngineLock lock(this);
        // The rack may have let the module go while the manager was open.
        if (this->isOffRack() || !this->m_pEngine || this->m_pEngine->getModuleIndex(this) >= 0) {
            joined = true;
            std::swap(m_pHost, fresh);
            // The new plug-in starts from its own state and at the levels set.
            vsthostPreset& s = m_state;
            s.iUniqueID = m_pHost->getUniqueID();
            std::memset(s.szName, 0, sizeof s.szName);
            std::memcpy(s.szName, m_pHost->m_sName.data(), std::min(m_pHost->m_sName.size(), sizeof s.szName - 1));
            s.iDataSize = 0;
            s.iParamCount = 0;
            s.iCompressed = 0;
            m_pendingState.reset();
            m_iToldMissing = 0;
            clearRateFilters();
            levelChanged(0);
            levelChanged(1);
        }
    }
    if (!joined)
        QVX_LOG(QVX_LOG_STATUS, "vsthost left the rack while %s was chosen: it is not swapped in", path.c_str());
    // The new plug-in may delay its sound otherwise, and no skip ends after
    // the swap to tell the host: told here, the lock let go, as an edit's end
    // tells it.
    if (joined && this->m_pEngine && !this->isOffRack() && qvxEngineLock::heldOnThisThread() == 0)
        this->m_pEngine->updateLatency();
    // The one heard before: closed and unloaded off the lock.
    fresh->unloadPlugin();
    this->refreshGUI();
    return joined;
}

void vsthost_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("vsthost", vsthost, 1);
}

template class vsthost<float, 0>;
template class vsthost<double, 1>;
