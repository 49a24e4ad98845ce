// The real audio path: PortAudio opens a duplex stream on the JACK server that
// CTest starts beside this test (dummy backend) and the callback runs.
#include <gtest/gtest.h>

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs a two-channel duplex stream through PortAudio's JACK host API and checks that audio keeps
// flowing. The callback copies input to output and adds to two atomic counters, which the test
// thread polls until a second of audio has passed or ten seconds are over. The stream is stopped
// and closed before the final counts are judged.
struct CallbackCount {
    std::atomic<int> calls{0};
    std::atomic<long> frames{0};
};

int onBlock(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
            PaStreamCallbackFlags, void* user)
{
    auto* count = static_cast<CallbackCount*>(user);
    const auto* src = static_cast<const float*>(in);
    auto* dst = static_cast<float*>(out);
    // Samples are interleaved in two channels, so 256 frames are 512 floats; without input the
    // output is silence.
    for (unsigned long i = 0; i < frames * 2; ++i)
        dst[i] = src ? src[i] : 0.0f;
    // Relaxed order suffices because the counters publish no other data.
    count->calls.fetch_add(1, std::memory_order_relaxed);
    count->frames.fetch_add(static_cast<long>(frames), std::memory_order_relaxed);
    return paContinue;
}

PaHostApiIndex jackApi()
{
    // Needs PortAudio initialised; a negative error count skips the loop and gives -1.
    for (PaHostApiIndex i = 0; i < Pa_GetHostApiCount(); ++i)
        if (Pa_GetHostApiInfo(i)->type == paJACK)
            return i;
    return -1;
}

TEST(AudioStream, DuplexStreamOnJackReceivesCallbacks)
{
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const PaHostApiIndex api = jackApi();
    ASSERT_GE(api, 0) << "PortAudio sees no JACK host API";
    const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
    ASSERT_GE(info->defaultInputDevice, 0);
    ASSERT_GE(info->defaultOutputDevice, 0);

    PaStreamParameters in{info->defaultInputDevice, 2, paFloat32, 0.0, nullptr};
    PaStreamParameters out{info->defaultOutputDevice, 2, paFloat32, 0.0, nullptr};
    in.suggestedLatency = Pa_GetDeviceInfo(in.device)->defaultLowInputLatency;
    out.suggestedLatency = Pa_GetDeviceInfo(out.device)->defaultLowOutputLatency;

    // Must outlive the stream, as the callback writes through its address.
    CallbackCount count;
    PaStream* stream = nullptr;
    // The block size is left to PortAudio, so progress is measured in frames rather than calls.
    ASSERT_EQ(Pa_OpenStream(&stream, &in, &out, 48000, paFramesPerBufferUnspecified, paNoFlag,
                            onBlock, &count),
              paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    // 48000 frames are one second at this rate; the deadline keeps a stalled server from hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count.frames.load() < 48000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Pa_StopStream(stream), paNoError);
    EXPECT_EQ(Pa_CloseStream(stream), paNoError);
    Pa_Terminate();

    EXPECT_GT(count.calls.load(), 10);
    EXPECT_GE(count.frames.load(), 48000) << "less than one second of audio in ten";
}

}  // namespace
