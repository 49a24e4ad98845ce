// The sound libraries' own error reports while PortAudio starts: alsa-lib
// complains of every card and PCM its configuration names but the machine
// lacks, libjack of a server that does not run. Through the real libraries,
// with standard error captured; one session log per process, hence an
// executable of its own.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <string>
#include <thread>

#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "base/message/qvxLog.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"
#include "tests/support/qvxTestSupport.h"

TEST(AudioLibraryReports, GoToTheLogAtStatusLevelNotToStandardError)
{
    qvxEngineTest::MessageLog::record();
    qvxEngineTest::dataFolder();
    ASSERT_TRUE(qvxStartSessionLog("live"));

    ::testing::internal::CaptureStderr();
    qvxPaDeviceTableReal devices;
    const PaError initialised = devices.initialize();
    // A PCM no configuration names: alsa-lib reports it on any machine,
    // with a sound card or without.
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, "qvx_no_such_pcm", SND_PCM_STREAM_PLAYBACK, 0);
    // On the stream callback's thread a report is dropped: the log's lock
    // is no place for the audio thread to wait.
    std::thread([] {
        qvxMarkAudioCallbackThread();
        snd_pcm_t* none = nullptr;
        snd_pcm_open(&none, "qvx_no_such_pcm_on_the_audio_thread", SND_PCM_STREAM_PLAYBACK, 0);
    }).join();
    devices.terminate();
    const std::string console = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(initialised, paNoError);
    EXPECT_LT(opened, 0);
    EXPECT_EQ(console, "") << "the libraries wrote to the console";

    qvxStopSessionLog();
    const std::string log = qvxTest::readFile(qvxEngineTest::dataFolder() + "/Session.htm");
    // One row, as alsa-lib's own handler would have printed it: "ALSA lib",
    // source file and line, function, text; at status level.
    const std::string text = "(snd_pcm_open_noupdate) Unknown PCM qvx_no_such_pcm";
    ASSERT_EQ(qvxTest::occurrences(log, text), 1u);
    const size_t at = log.find(text);
    const size_t lib = log.rfind("ALSA lib pcm.c:", at);
    ASSERT_NE(lib, std::string::npos);
    EXPECT_EQ(log.find_first_not_of("0123456789", lib + 15), at - 1) << log.substr(lib, at - lib);
    const size_t row = log.rfind("<table", lib);
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(log.substr(row, lib - row).find(">Status<"), std::string::npos) << log.substr(row, at - row);
    EXPECT_EQ(log.find("qvx_no_such_pcm_on_the_audio_thread"), std::string::npos);
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());
}
