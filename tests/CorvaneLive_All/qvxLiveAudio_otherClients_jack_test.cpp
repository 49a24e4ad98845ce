// The stored devices on a real JACK server (the dummy backend CTest starts
// beside this test) while another program's JACK client comes and goes
// between starts: PortAudio then lists one device more or less, and the
// stored choice must still be used, with no device dialog.
#include <gtest/gtest.h>

#include <portaudio.h>

#include <memory>
#include <string>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "tests/CorvaneLive_All/jackSineProbe.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"

using namespace qvxLiveTest;

namespace {

// Whether PortAudio, prepared now, lists a JACK device of the name.
bool listed(qvxPaDeviceTable& devices, const std::string& name)
{
    for (PaDeviceIndex i = 0; i < devices.deviceCount(); ++i)
        if (const PaDeviceInfo* info = devices.deviceInfo(i); info && info->name && name == info->name)
            return true;
    return false;
}

}  // namespace

TEST(LiveAudioOtherClientsOnJack, ChoiceOfTheFirstStartIsUsedWhileAnotherClientComesAndGoes)
{
    qvxEngineTest::MessageLog::record();
    qvxTest::TempDir dir;
    qvxPref prefs(dir.file("preferences.dat"));
    qvxPaDeviceTableReal devices;
    LiveHost host;
    int choices = 0;
    const auto start = [&] {
        qvxLiveAudio audio(&host, &prefs, &devices);
        audio.setDeviceChoice([&](qvxAudioSettings& s, const std::string&) {
            ++choices;
            const PaHostApiInfo* jack = devices.hostApiInfo(devices.hostApiTypeIdToHostApiIndex(paJACK));
            ASSERT_NE(jack, nullptr);
            s.technology = 12;
            s.inputDevice = jack->defaultInputDevice;
            s.outputDevice = jack->defaultOutputDevice;
        });
        EXPECT_TRUE(audio.prepareAudioSubSystem());
        EXPECT_TRUE(audio.startAudio());
        EXPECT_TRUE(audio.isStreamOpen());
        const bool other = listed(devices, "qvxe2eprobe");
        EXPECT_TRUE(audio.unprepareAudioSubSystem());
        return other;
    };

    EXPECT_FALSE(start());
    EXPECT_EQ(choices, 1) << "a first run asks";
    {
        auto other = std::make_unique<qvxJackTest::SineProbe>();
        ASSERT_TRUE(other->ok()) << "no JACK server";
        EXPECT_TRUE(start()) << "PortAudio lists the other program's client as a device";
        EXPECT_EQ(choices, 1) << "another JACK client made the start ask for the devices";
    }
    EXPECT_FALSE(start());
    EXPECT_EQ(choices, 1) << "a JACK client gone since the last start made it ask";
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());
    prefs.setPath("");
}
