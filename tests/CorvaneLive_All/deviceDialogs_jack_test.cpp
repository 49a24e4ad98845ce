// The audio devices dialog over the real PortAudio beside a real JACK server
// (the dummy backend CTest starts at 48000 Hz) on a real X server: with a
// stored 44100 Hz, the rate it shows is the server's, and the stream the
// audio service then opens runs at the rate shown.
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <wx/choice.h>

#include <string>

#include "CorvaneLive_All/Audiodevices.h"
#include "CorvaneLive_All/qvxLiveAudio.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

using namespace qvxLiveTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// The server's rate as JACK itself tells it; 0 without a server.
uint32_t jackServerRate()
{
    jack_client_t* client = jack_client_open("qvxrateprobe", JackNoStartServer, nullptr);
    if (!client)
        return 0;
    const uint32_t rate = jack_get_sample_rate(client);
    jack_client_close(client);
    return rate;
}

}  // namespace

TEST(AudiodevicesOnJack, ShowsTheServersRateAndTheStreamRunsAtIt)
{
    qvxEngineTest::MessageLog::record();
    const uint32_t server = jackServerRate();
    ASSERT_GT(server, 0u) << "no JACK server";
    ASSERT_NE(server, 44100u) << "the server must run at another rate than the stored one";
    const std::string expected = std::to_string(server / 1000) + "." + std::to_string(server % 1000 + 1000).substr(1);

    qvxTest::TempDir dir;
    qvxPref prefs(dir.file("preferences.dat"));
    prefs.setInt("audio samplerate", 44100);
    qvxPaDeviceTableReal devices;
    LiveHost host;
    qvxLiveAudio audio(&host, &prefs, &devices);
    std::string shown;
    bool enabled = true;
    int32_t rateAfter = 0;
    audio.setDeviceChoice([&](qvxAudioSettings& s, const std::string& message) {
        Audiodevices dialog(nullptr, 10000, "Audio devices", wxDefaultPosition, wxSize(300, 16),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.init(devices, &s.technology, &s.inputDevice, &s.outputDevice, &s.sampleRate, &s.bufferMultiplier,
                    wxString::FromUTF8(message));
        auto* list = wxDynamicCast(dialog.FindWindow(Audiodevices::ID_SAMPLE_RATE), wxChoice);
        ASSERT_NE(list, nullptr);
        shown = list->GetStringSelection().ToStdString();
        enabled = list->IsEnabled();
        rateAfter = s.sampleRate;
    });

    ASSERT_TRUE(audio.prepareAudioSubSystem());
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(enabled) << "the server's rate is not to be picked";
    EXPECT_EQ(rateAfter, 44100) << "the chosen rate is kept";

    ASSERT_TRUE(audio.isStreamOpen()) << "the dialog chose JACK's default devices";
    const PaStreamInfo* info = Pa_GetStreamInfo(audio.getStreamContext().stream);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sampleRate, double(server));
    EXPECT_TRUE(audio.unprepareAudioSubSystem());
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());
    prefs.setPath("");
}
