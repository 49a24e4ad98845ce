// rtas_drive: plays a WAVE file through one process of an RTAS plug-in
// module on our stand-in and writes the result as 32-bit float WAVE.
//
//   rtas_drive --shell S --in a.wav --out b.wav [--bypass] [--block N]
//
// A mono file goes through the module's mono type, a stereo file through
// its stereo type, at the file's rate, in blocks of N frames (512), in
// place. --bypass switches the process's Master Bypass on first.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/rtas/qvxRtasHostDriver.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

namespace {

struct Options {
    std::string shell, in, out;
    bool bypass = false;
    int32_t block = 512;
};

int usage(const char* why)
{
    std::fprintf(stderr, "rtas_drive: %s\nusage: rtas_drive --shell S --in a.wav --out b.wav [--bypass] [--block N]\n",
                 why);
    return 2;
}

// The file's samples by channel, or why they cannot be played.
bool readWave(const std::string& path, std::vector<std::vector<float>>& channels, int& rate, std::string& why)
{
    qvxmmFileHandling file(wxString::FromUTF8(path.c_str()), qvxmmFileHandling::MODE_RIFF, false);
    why = "is not a mono or stereo WAVE file rtas_drive can read";
    if (!file.isOpen())
        return false;
    const int n = file.getChannels();
    rate = file.getSampleRate();
    const int64_t frames = file.getDataSize();
    if (n < 1 || n > 2 || rate <= 0 || frames < 0 || frames > (int64_t(1) << 28))
        return false;
    // A file without a data chunk, or with an empty one, would come out as
    // an empty file that looks like a result.
    why = "holds no samples to play";
    int read = 0;
    float* data = frames > 0 ? file.readData(int(frames), &read, qvxmmFileHandling::CHUNK_DATA) : nullptr;
    if (!data || read <= 0) {
        delete[] data;
        return false;
    }
    channels.assign(size_t(n), std::vector<float>(size_t(read)));
    for (int k = 0; k < read; ++k)
        for (int c = 0; c < n; ++c)
            channels[size_t(c)][size_t(k)] = data[size_t(k) * size_t(n) + size_t(c)];
    delete[] data;
    return true;
}

void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// 32-bit float WAVE in the form readers expect of a non-PCM file: an
// 18-byte "fmt " chunk (IEEE float, cbSize 0) and a "fact" chunk with the
// frame count before the samples.
bool writeWave(const std::string& path, const std::vector<std::vector<float>>& channels, int rate)
{
    const uint32_t n = uint32_t(channels.size());
    const uint64_t frames = channels[0].size();
    const uint64_t dataBytes = frames * n * 4;
    constexpr uint32_t kHeaderBytes = 58;
    if (dataBytes > uint64_t(UINT32_MAX) - kHeaderBytes)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(kHeaderBytes + dataBytes));
    auto tag = [&](const char* id) { bytes.insert(bytes.end(), id, id + 4); };
    tag("RIFF");
    putLE(bytes, uint32_t(kHeaderBytes - 8 + dataBytes), 4);
    tag("WAVE");
    tag("fmt ");
    putLE(bytes, 18, 4);
    putLE(bytes, 3, 2);   // WAVE_FORMAT_IEEE_FLOAT
    putLE(bytes, n, 2);
    putLE(bytes, uint32_t(rate), 4);
    putLE(bytes, uint32_t(rate) * n * 4, 4);
    putLE(bytes, n * 4, 2);
    putLE(bytes, 32, 2);
    putLE(bytes, 0, 2);   // cbSize: no extension
    tag("fact");
    putLE(bytes, 4, 4);
    putLE(bytes, uint32_t(frames), 4);
    tag("data");
    putLE(bytes, uint32_t(dataBytes), 4);
    for (uint64_t k = 0; k < frames; ++k)
        for (uint32_t c = 0; c < n; ++c) {
            uint32_t word;
            std::memcpy(&word, &channels[c][k], 4);
            putLE(bytes, word, 4);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (a == "--shell") {
            if (!value(o.shell))
                return usage("--shell needs a path");
        } else if (a == "--in") {
            if (!value(o.in))
                return usage("--in needs a path");
        } else if (a == "--out") {
            if (!value(o.out))
                return usage("--out needs a path");
        } else if (a == "--bypass") {
            o.bypass = true;
        } else if (a == "--block") {
            std::string text;
            if (!value(text))
                return usage("--block needs a frame count");
            o.block = std::atoi(text.c_str());
            if (o.block < 1 || o.block > 65536)
                return usage("--block takes 1 to 65536 frames");
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }
    if (o.shell.empty() || o.in.empty() || o.out.empty())
        return usage("--shell, --in and --out are needed");

    std::vector<std::vector<float>> channels;
    int rate = 0;
    std::string why;
    if (!readWave(o.in, channels, rate, why)) {
        std::fprintf(stderr, "rtas_drive: %s %s\n", o.in.c_str(), why.c_str());
        return 1;
    }
    qvxRtasHostDriver driver;
    if (!driver.open(o.shell)) {
        std::fprintf(stderr, "rtas_drive: %s\n", driver.error().c_str());
        return 1;
    }
    CEffectProcessRTAS* process = driver.createProcess(int32_t(channels.size()), rate);
    if (!process) {
        std::fprintf(stderr, "rtas_drive: %s\n", driver.error().c_str());
        return 1;
    }
    if (o.bypass && process->SetControlValue(process->masterBypassIndex(), 1) != noErr) {
        std::fprintf(stderr, "rtas_drive: the module has no master bypass\n");
        return 1;
    }
    driver.render(process, channels, o.block);
    driver.close();
    if (!writeWave(o.out, channels, rate)) {
        std::fprintf(stderr, "rtas_drive: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
