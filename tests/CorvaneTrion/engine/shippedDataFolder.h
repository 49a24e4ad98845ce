// The shipped data folder (the build's installation copy of data/), copied
// into a folder of the test's own and named by the registry, with impulses
// as long as the loaders take beside the shipped ones.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "tests/support/qvxTestSupport.h"

namespace cvxTest {

// Stereo noise at half scale for every frame: nothing for a loader's trim to
// cut, so the whole file is convolved.
inline void writeNoiseImpulse(const std::string& path, int frames, int rate)
{
    std::vector<float> samples(size_t(frames) * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (float& s : samples)
        s = noise(random);
    qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, true);
    ASSERT_TRUE(file.writeWave(samples.data(), frames, 2, rate)) << path;
}

struct ShippedData {
    ShippedData()
    {
        namespace fs = std::filesystem;
        const fs::path shipped = fs::canonical("/proc/self/exe").parent_path().parent_path() / "share/CorvaneTrion";
        for (const char* folder : {"impulses", "reverbs", "speakers"})
            fs::copy(shipped / folder, fs::path(dir.path()) / folder, fs::copy_options::recursive);
        qvxTest::useRegistry(dir, dir.path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        // The FFT loader reads at most a million frames; at 48 kHz they are
        // the longest impulse at 48 kHz, at 192 kHz the longest it prepares
        // at four times that (its four million frames). The cabinet's reads
        // 100,000.
        writeNoiseImpulse(dir.file("reverbs/Long 48k.ewav"), 1000000, 48000);
        writeNoiseImpulse(dir.file("reverbs/Long 192k.ewav"), 1000000, 192000);
        writeNoiseImpulse(dir.file("impulses/Long 44k.ewav"), 100000, 44100);
    }
    qvxTest::TempDir dir;
};

// One per process, kept to its end.
inline ShippedData& shippedData()
{
    static ShippedData* data = new ShippedData();
    return *data;
}

}  // namespace cvxTest
