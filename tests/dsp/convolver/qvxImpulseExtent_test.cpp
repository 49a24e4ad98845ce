// The impulse lengths the memory budget counts, read from headers alone,
// for files sox writes (its own frame count the truth), against the
// loaders' length rule, caps and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/message/qvxMessage.h"
#include "dsp/convolver/qvxImpulseExtent.h"
#include "tests/support/qvxTestSupport.h"

namespace {

int g_messages = 0;
int32_t countMessage(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    ++g_messages;
    return qvxMessageDefaultAnswer(flags);
}

// sox writes frames of noise at rate with channels and the given encoding;
// soxi -s answers the frames it wrote.
int64_t soxWrite(const std::string& path, int64_t frames, int rate, int channels, const std::string& encoding)
{
    // The rate and channels go with the null input: given with the output
    // alone, sox would make the frames at its own rate and convert them.
    const std::string write = "sox -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -n " +
                              encoding + " '" + path + "' synth " + std::to_string(frames) +
                              "s whitenoise >/dev/null 2>&1";
    if (std::system(write.c_str()) != 0)
        return -1;
    FILE* pipe = popen(("soxi -s '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    long long counted = -1;
    if (std::fscanf(pipe, "%lld", &counted) != 1)
        counted = -1;
    pclose(pipe);
    return counted;
}

}  // namespace

TEST(ImpulseExtent, FramesAtTheTargetRateFollowTheLoadersRule)
{
    qvxTest::TempDir dir;
    struct Case {
        int64_t frames;
        int rate;
        int channels;
        const char* encoding;
        float target;
    };
    const Case cases[] = {
        {1000, 44100, 1, "-b 16", 44100.0f},             // the rate it has
        {70560, 44100, 1, "-b 16", 96000.0f},            // up
        {12345, 48000, 2, "-e floating-point -b 32", 22050.0f},  // down, float samples
        {999, 96000, 2, "-b 16", 384000.0f},             // the 64-bit engine's rate at 96 kHz
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("impulse.wav");
        const int64_t written = soxWrite(path, c.frames, c.rate, c.channels, c.encoding);
        ASSERT_EQ(written, c.frames) << "sox";
        // n = count x (target / source), truncated.
        const int64_t expected = int64_t(std::floor(double(written) * double(c.target) / double(c.rate)));
        const wxString file = wxString::FromUTF8(path);
        EXPECT_NEAR(double(qvxFFTImpulseFrames(file, c.target)), double(expected), 1.0)
            << c.frames << " frames at " << c.rate << " Hz to " << c.target;
        // The cabinet's count may only round up.
        const int64_t taps = qvxCabinetImpulseTaps(file, c.target);
        EXPECT_GE(taps, expected);
        EXPECT_LE(taps, expected + 2);
    }
}

// What the loaders cut or refuse is counted as they take it: past the file
// limits only the frames they read, past the prepared limit nothing, and a
// file they cannot use nothing, without a word (the load reports it).
TEST(ImpulseExtent, TheLoadersCapsAndRefusalsHold)
{
    qvxTest::TempDir dir;
    g_messages = 0;
    qvxMessageSetPresenter(&countMessage);
    const std::string longer = dir.file("longer.wav");
    ASSERT_EQ(soxWrite(longer, 1000001, 48000, 1, "-b 16"), 1000001);
    EXPECT_EQ(qvxFFTImpulseFrames(wxString::FromUTF8(longer), 48000.0f), 1000000);
    // Four times the rate: four million frames, the most the loader prepares.
    EXPECT_EQ(qvxFFTImpulseFrames(wxString::FromUTF8(longer), 192000.0f), 4000000);
    EXPECT_EQ(qvxFFTImpulseFrames(wxString::FromUTF8(longer), 384000.0f), 0);
    // The cabinet's loader reads 100,000 frames and takes at most two
    // million taps.
    EXPECT_EQ(qvxCabinetImpulseTaps(wxString::FromUTF8(longer), 48000.0f), 100001);
    EXPECT_EQ(qvxCabinetImpulseTaps(wxString::FromUTF8(longer), 1152000.0f), 0);

    const std::string three = dir.file("three.wav");
    ASSERT_EQ(soxWrite(three, 1000, 44100, 3, "-b 16"), 1000);
    const std::string text = dir.file("text.wav");
    qvxTest::writeFile(text, "not a sound file");
    for (const std::string& bad : {three, text, dir.file("missing.wav"), dir.path(), std::string()}) {
        EXPECT_EQ(qvxFFTImpulseFrames(wxString::FromUTF8(bad), 48000.0f), 0) << bad;
        EXPECT_EQ(qvxCabinetImpulseTaps(wxString::FromUTF8(bad), 48000.0f), 0) << bad;
    }
    for (float rate : {0.0f, -48000.0f, NAN, INFINITY}) {
        EXPECT_EQ(qvxFFTImpulseFrames(wxString::FromUTF8(longer), rate), 0) << rate;
        EXPECT_EQ(qvxCabinetImpulseTaps(wxString::FromUTF8(longer), rate), 0) << rate;
    }
    EXPECT_EQ(g_messages, 0);
    qvxMessageSetPresenter(nullptr);
}
