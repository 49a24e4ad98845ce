// The stored devices across two starts on made-up device tables, when JACK
// clients of other programs (which PortAudio lists as JACK devices) come,
// go or move the chosen one: the choice is used again while its device
// exists; a change of the sound hardware or a vanished device still asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxMd5Text.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"

using namespace qvxLiveTest;

namespace {

const char* const CHANGED_TEXT =
    "Please select a device for audio input and output.\nThe number of available devices has changed.\n ";

struct DeviceList {
    std::vector<std::string> alsa;
    std::vector<std::string> jack;   // empty: no JACK server, so no JACK host API
};

void fill(FakeDeviceTable& table, const DeviceList& list)
{
    table = FakeDeviceTable();
    table.addHostApi(paALSA, "ALSA");
    for (const std::string& name : list.alsa)
        table.addDevice(name);
    if (list.jack.empty())
        return;
    table.addHostApi(paJACK, "JACK Audio Connection Kit");
    for (const std::string& name : list.jack)
        table.addDevice(name);
}

int32_t indexOf(FakeDeviceTable& table, const std::string& name)
{
    for (PaDeviceIndex i = 0; i < table.deviceCount(); ++i)
        if (name == table.deviceInfo(i)->name)
            return i;
    return -1;
}

// One start of the audio service on the table; the texts the device choice
// was given. A choice, when asked, takes the named JACK devices.
struct Start {
    std::vector<std::string> messages;
    qvxAudioSettings settings;
};

Start prepare(qvxPref& prefs, FakeDeviceTable& table, const std::string& in = "", const std::string& out = "",
              int32_t inputCode = 0)
{
    LiveHost host;
    Start start;
    qvxLiveAudio audio(&host, &prefs, &table);
    audio.setDeviceChoice([&](qvxAudioSettings& s, const std::string& message) {
        start.messages.push_back(message);
        s.technology = 12;
        s.inputDevice = in.empty() ? -1 : (inputCode << 16) | indexOf(table, in);
        s.outputDevice = out.empty() ? -1 : indexOf(table, out);
    });
    audio.prepareAudioSubSystem();
    start.settings = audio.getSettings();
    return start;
}

}  // namespace

TEST(LiveAudioOtherClients, FingerprintCoversTheHardwareAndTheJackServersOwnClientOnly)
{
    FakeDeviceTable alone, beside, none;
    fill(alone, {{"hw:0", "default"}, {"system"}});
    fill(beside, {{"hw:0", "default"}, {"system", "ardour", "CorvaneLive"}});
    EXPECT_EQ(qvxLiveAudio::configurationText(alone), "PortAudio V19-fakehw:0defaultsystem");
    EXPECT_EQ(qvxLiveAudio::configurationText(beside), qvxLiveAudio::configurationText(alone));
    EXPECT_EQ(qvxLiveAudio::wholeDeviceListText(beside), "PortAudio V19-fakehw:0defaultsystemardourCorvaneLive");
    // An ALSA device of another name is hardware, whatever it is called.
    fill(none, {{"hw:0", "default", "ardour"}, {}});
    EXPECT_EQ(qvxLiveAudio::configurationText(none), "PortAudio V19-fakehw:0defaultardour");
}

TEST(LiveAudioOtherClients, StoredChoiceIsUsedWhileItsDevicesExist)
{
    struct Case {
        const char* name;
        DeviceList first;
        std::string in, out;   // chosen at the first start
        int32_t inputCode;     // the input's channel code
        DeviceList second;
        bool asks;             // the second start asks again, explaining why
        std::string inAfter, outAfter;   // what the second start's indices name
    };
    const Case cases[] = {
        {"another client starts", {{"hw:0"}, {"system"}}, "system", "system", 0,
         {{"hw:0"}, {"system", "ardour", "qvxe2eprobe"}}, false, "system", "system"},
        {"last time's other client is gone", {{"hw:0"}, {"system", "ardour"}}, "system", "system", 0,
         {{"hw:0"}, {"system"}}, false, "system", "system"},
        {"a client before the chosen one is gone", {{"hw:0"}, {"system", "ardour", "fx"}}, "fx", "system", 3,
         {{"hw:0"}, {"system", "fx"}}, false, "fx", "system"},
        {"the chosen client is gone", {{"hw:0"}, {"system", "fx"}}, "fx", "system", 0, {{"hw:0"}, {"system"}},
         true, "", ""},
        {"the chosen client came back behind another", {{"hw:0"}, {"system", "fx"}}, "system", "fx", 0,
         {{"hw:0"}, {"system", "ardour", "fx"}}, false, "system", "fx"},
        {"a sound card is plugged in", {{"hw:0"}, {"system"}}, "system", "system", 0,
         {{"hw:0", "hw:1"}, {"system"}}, true, "", ""},
        {"no JACK server now", {{"hw:0"}, {"system"}}, "system", "system", 0, {{"hw:0"}, {}}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvxEngineTest::MessageLog::record();
        qvxPref prefs;
        FakeDeviceTable table;
        fill(table, c.first);
        const Start first = prepare(prefs, table, c.in, c.out, c.inputCode);
        ASSERT_EQ(first.messages, std::vector<std::string>{""});   // a first run asks, without the text
        EXPECT_EQ(prefs.getString("audio device in name", ""), c.in);
        EXPECT_EQ(prefs.getString("audio device out name", ""), c.out);

        fill(table, c.second);
        const Start second = prepare(prefs, table);
        if (c.asks) {
            EXPECT_EQ(second.messages, std::vector<std::string>{CHANGED_TEXT});
            continue;
        }
        EXPECT_TRUE(second.messages.empty()) << second.messages.size() << " device dialogs";
        const PaDeviceInfo* in = table.deviceInfo(second.settings.inputDevice & 0xffff);
        const PaDeviceInfo* out = table.deviceInfo(second.settings.outputDevice & 0xffff);
        ASSERT_TRUE(in && out);
        EXPECT_EQ(in->name, c.inAfter);
        EXPECT_EQ(out->name, c.outAfter);
        EXPECT_EQ(second.settings.inputDevice >> 16, c.inputCode);
        // What the start found is what the next one reads.
        EXPECT_EQ(prefs.getInt("audio device in", -2), second.settings.inputDevice);
        EXPECT_EQ(prefs.getInt("audio device out", -2), second.settings.outputDevice);
        EXPECT_EQ(prefs.getString("audio configuration md5", ""),
                  qvxMd5Text(qvxLiveAudio::configurationText(table)));
    }
}

// Preferences of an earlier version: a digest of every device, other
// programs' clients included, and indices with no names. The same list
// still counts as unchanged, and from then on other clients do not matter.
TEST(LiveAudioOtherClients, DigestOfTheWholeListFromEarlierVersionsIsTakenOnce)
{
    qvxEngineTest::MessageLog::record();
    FakeDeviceTable table;
    fill(table, {{"hw:0"}, {"system", "ardour"}});
    qvxPref prefs;
    prefs.setInt("audio tech", 12);
    prefs.setInt("audio device in", 1);
    prefs.setInt("audio device out", 1);
    prefs.setString("audio configuration md5", qvxMd5Text(qvxLiveAudio::wholeDeviceListText(table)));

    EXPECT_TRUE(prepare(prefs, table).messages.empty());
    EXPECT_EQ(prefs.getString("audio configuration md5", ""), qvxMd5Text(qvxLiveAudio::configurationText(table)));
    EXPECT_EQ(prefs.getString("audio device in name", ""), "system");

    fill(table, {{"hw:0"}, {"system"}});
    const Start later = prepare(prefs, table);
    EXPECT_TRUE(later.messages.empty());
    EXPECT_EQ(later.settings.inputDevice, 1);
    EXPECT_EQ(later.settings.outputDevice, 1);
}
