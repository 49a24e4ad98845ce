// The shell over a recording plug-in as its ".bin": what reaches the effect
// when a process is made, plays, is bypassed, saves and restores its chunk
// and is destroyed, and what the shell's host callback answers.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/rtas_shell/rtasShellHarness.h"

using namespace rtasTest;

namespace {

// Runs the shell with a plug-in that writes down each request it gets, and checks both directions:
// what the shell sends to the effect, and what its host callback answers when called as the effect
// would call it. A test makes a Shell, which copies and opens the files and then finds the record
// inside the loaded library. It notes the record's length, acts through the driver or the process,
// and compares the opcodes added from there on. The shell's log file is a second witness, read
// anew at each check. The record exists only when a binary was loaded, so the tests without an
// effect look at audio, chunks and log alone.
constexpr OSType TKPS = 0x746B7073;   // 'tkps'
// Must stay equal to the 1000 that opcodes() adds to the value of effVendorSpecific: KIND + 3 is a
// text sent to the effect, recorded with value 3.
constexpr intptr_t KIND = 1000;        // private kinds as opcodes() writes them

// Samples that differ in each frame and between channels, so swapped, shifted or missing audio
// shows. Channel 0 starts at 1e-7 rather than 0, and channel 1 lies 0.3 below channel 0.
std::vector<std::vector<float>> ramp(int channels, int frames)
{
    std::vector<std::vector<float>> x(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            x[size_t(c)][size_t(i)] = 0.001f * float(i) - 0.3f * float(c) + 1e-7f;
    return x;
}

// The folder is declared before the driver: it has to exist when the driver opens the shell, and
// it is destroyed after the driver.
struct Shell {
    ShellFolder folder;
    qvxRtasHostDriver driver;
    Recorder* rec = nullptr;
    // The record is looked up after the open, because recorderOf() finds only a library that is
    // already loaded. It stays null when bin is empty, so such a test must not touch rec.
    explicit Shell(const std::string& bin = QVX_RECORDING_PLUGIN) : folder(bin, shippedBax())
    {
        EXPECT_TRUE(driver.open(folder.shell())) << driver.error();
        rec = recorderOf(folder);
    }
    // Bytes that step by 7 and wrap at 256: from first = 3 they run 3, 10, 17 up to 255 and go on
    // at 6. Another first value gives another program.
    std::vector<uint8_t> chunkOf(int32_t size, uint8_t first)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(first + i * 7);
        return bytes;
    }
};

}  // namespace

TEST(RtasShellRecording, MadeOpenedToldAndClosed)
{
    Shell s;
    ASSERT_NE(s.rec, nullptr);
    EXPECT_TRUE(s.rec->calls.empty());   // the group made no effect
    CEffectProcessRTAS* p = s.driver.createProcess(2, 96000);
    ASSERT_NE(p, nullptr);
    // The recorder starts this at -1, so 2400 proves that the plug-in asked from its entry and
    // that the callback answered before the effect existed.
    EXPECT_EQ(s.rec->versionAnswer, 2400);
    // effOpen, then the notice that it runs under the shell, then the
    // control building's log line.
    EXPECT_EQ(opcodes(*s.rec), (std::vector<intptr_t>{effOpen, KIND + 5, KIND + 3}));
    EXPECT_EQ(s.rec->calls[2].text, "Automatable parameters as reported by plugin: 0");
    // The process is attached only after both: the rate asked in effOpen is the default.
    EXPECT_EQ(s.rec->rateAtOpen, 44100);
    // The same question as in effOpen, asked after createProcess() has returned, now gets the rate
    // of the process.
    EXPECT_EQ(s.rec->host(s.rec->effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 96000);
    const std::string log = s.folder.log();
    EXPECT_NE(log.find("audioMasterGetSampleRate, pRTASobject not defined yet.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("audioMasterGetSampleRate, pRTASobject->GetSampleRate() returns: 96000\n"), std::string::npos);
    EXPECT_NE(log.find("ENTER SCOPE: fn_createOneVST\nfn_createOneVST (1)\n"), std::string::npos);

    // The only control is Master Bypass.
    ASSERT_EQ(p->GetNumControls(), 1);
    // Controls count from 1, so the single control has index 1, not 0.
    EXPECT_EQ(p->masterBypassIndex(), 1);
    const CPluginControl* bypass = p->GetControl(1);
    EXPECT_EQ(bypass->GetID(), qvxRtasFourCC("bypa"));
    EXPECT_EQ(bypass->GetDefaultValue(), 0);
    EXPECT_TRUE(bypass->IsAutomatable());
    char name[64];
    // The host asks for a name that fits its display. The three short forms fill their lengths of
    // 8, 4 and 3 exactly, and 31 leaves room for the full name.
    for (auto [length, expected] : {std::pair{31, "Master Bypass"}, {8, "MastrByp"}, {4, "MByp"}, {3, "Byp"}}) {
        bypass->GetNameOfLength(name, length);
        EXPECT_STREQ(name, expected);
    }

    const size_t before = s.rec->calls.size();
    s.driver.destroyProcess(p);
    // The effect is switched off (value 0) before it is closed, even though this process never
    // rendered a block.
    ASSERT_EQ(opcodes(*s.rec, before), (std::vector<intptr_t>{effMainsChanged, effClose}));
    EXPECT_EQ(s.rec->calls[before].value, 0);
}

TEST(RtasShellRecording, FormatAnnouncedOnlyWhenItChanges)
{
    Shell s;
    CEffectProcessRTAS* p = s.driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    size_t from = s.rec->calls.size();
    auto audio = ramp(2, 512);
    // render() overwrites audio, so the input is kept for the comparison. Halving these floats is
    // exact, which is why the samples can be compared with plain equality.
    const auto in = audio;
    s.driver.render(p, audio, 512);
    // Rate and block size are changed only while the effect is off: off, rate, block size, on, and
    // then the first block.
    ASSERT_EQ(opcodes(*s.rec, from),
              (std::vector<intptr_t>{effMainsChanged, effSetSampleRate, effSetBlockSize, effMainsChanged, PROCESS}));
    // Points into the recorder's vector, so it holds only until the next call is recorded, which
    // may move the elements.
    const RecordedCall* c = &s.rec->calls[from];
    EXPECT_EQ(c[0].value, 0);
    EXPECT_EQ(c[1].opt, 48000.0f);
    EXPECT_EQ(c[2].value, 512);
    EXPECT_EQ(c[3].value, 1);
    EXPECT_EQ(c[4].value, 512);
    // Processed in place: the plug-in's halving is what comes out.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(audio[size_t(ch)][size_t(i)], 0.5f * in[size_t(ch)][size_t(i)]);

    from = s.rec->calls.size();
    // 256 frames fit in the 512 already announced at the same rate, so the block goes straight to
    // the effect.
    auto shorter = ramp(2, 256);
    s.driver.render(p, shorter, 256);
    EXPECT_EQ(opcodes(*s.rec, from), std::vector<intptr_t>{PROCESS});

    // A new rate brings the whole sequence back, and the block size sent with it is the current
    // 256, not the earlier 512.
    p->SetSampleRate(44100);
    from = s.rec->calls.size();
    s.driver.render(p, shorter, 256);
    ASSERT_EQ(opcodes(*s.rec, from),
              (std::vector<intptr_t>{effMainsChanged, effSetSampleRate, effSetBlockSize, effMainsChanged, PROCESS}));
    EXPECT_EQ(s.rec->calls[from + 1].opt, 44100.0f);
    EXPECT_EQ(s.rec->calls[from + 2].value, 256);
}

TEST(RtasShellRecording, BypassPassesTheInputBitForBit)
{
    Shell s;
    CEffectProcessRTAS* p = s.driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->SetControlValue(1, 1), noErr);
    EXPECT_TRUE(p->IsBypassed());
    // Taken after the bypass was set, so the text which that change sends to the effect is not
    // among the opcodes compared below.
    const size_t from = s.rec->calls.size();
    auto audio = ramp(2, 1000);
    const auto in = audio;
    s.driver.render(p, audio, 300);
    EXPECT_EQ(audio, in);
    // The format is still announced; nothing is processed.
    EXPECT_EQ(opcodes(*s.rec, from),
              (std::vector<intptr_t>{effMainsChanged, effSetSampleRate, effSetBlockSize, effMainsChanged}));
    // The change was logged and sent to the effect.
    EXPECT_NE(s.folder.log().find("Request to update control no: 1\n"), std::string::npos);
    // Searches the record from its start, since the text was sent before the index noted above.
    bool sent = false;
    for (const RecordedCall& call : s.rec->calls)
        sent |= call.opcode == effVendorSpecific && call.value == 3 && call.text == "Request to update control no: 1";
    EXPECT_TRUE(sent);

    ASSERT_EQ(p->SetControlValue(1, 0), noErr);
    auto again = ramp(2, 300);
    s.driver.render(p, again, 300);
    // Only the last call is compared, so the texts sent by switching bypass off do not matter
    // here. It must be a block again.
    EXPECT_EQ(opcodes(*s.rec, s.rec->calls.size() - 1), std::vector<intptr_t>{PROCESS});
}

TEST(RtasShellRecording, HostCallbackAnswers)
{
    Shell s;
    CEffectProcessRTAS* p = s.driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    AEffect* e = s.rec->effect;
    qvxVst2HostCallback host = s.rec->host;
    // Calls the host as the plug-in would, with the question as text in ptr. The cast is needed
    // because ptr is not const; the text is a literal and must not be written to.
    auto canDo = [&](const char* text) { return host(e, 37, 0, 0, const_cast<char*>(text), 0.0f); };
    for (const char* yes :
         {"sendVstEvents", "sendVstMidiEvents", "supplyIdle", "sizeWindow", "sendVstMidiEventFlagIsRealtime"})
        EXPECT_EQ(canDo(yes), 1) << yes;
    // The match is exact: a capital first letter, a trailing space and an empty text all give 0,
    // as does a text outside the list.
    for (const char* no : {"SendVstEvents", "sendVstEvents ", "", "receiveVstEvents"})
        EXPECT_EQ(canDo(no), 0) << '"' << no << '"';
    // A null text is answered with 0 instead of being read.
    EXPECT_EQ(host(e, 37, 0, 0, nullptr, 0.0f), 0);
    // The version is answered without an effect too, which the plug-in's entry relies on: it asks
    // before it has returned one.
    EXPECT_EQ(host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(host(e, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    char text[64];
    // The filling shows how far each answer writes. "Tolvik" and its NUL take 7 bytes and leave
    // the eighth an X; the longer name takes 12 and leaves the thirteenth.
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(host(e, 32, 0, 0, text, 0.0f), 1);
    EXPECT_EQ(std::memcmp(text, "Tolvik\0X", 8), 0);
    EXPECT_EQ(host(e, 33, 0, 0, text, 0.0f), 1);
    EXPECT_EQ(std::memcmp(text, "qvxRTAS2VST\0X", 13), 0);
    EXPECT_EQ(host(e, 34, 0, 0, nullptr, 0.0f), 2);

    // These opcodes answer 0 like the unhandled ones further down, but must leave no line in the
    // log.
    const std::string quietBefore = s.folder.log();
    for (int32_t quiet : {3, 6, 7, 10, 14, 23})
        EXPECT_EQ(host(e, quiet, 0, 0, nullptr, 0.0f), 0) << quiet;
    EXPECT_EQ(s.folder.log(), quietBefore);

    const size_t from = s.rec->calls.size();
    EXPECT_EQ(host(e, audioMasterAutomate, 3, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(host(e, audioMasterBeginEdit, 3, 0, nullptr, 0.0f), 0);
    const std::string log = s.folder.log();
    EXPECT_NE(log.find("RTAS HostCallback: Unhandled opcode 0\n"), std::string::npos);
    EXPECT_NE(log.find("RTAS HostCallback: Unhandled opcode 43\n"), std::string::npos);
    EXPECT_NE(log.find("VST plug-in ask if host can do: sendVstEvents \n"), std::string::npos);
    // One text per unhandled opcode: a line written to the log is also handed to the effect, here
    // without its line end.
    ASSERT_EQ(opcodes(*s.rec, from), (std::vector<intptr_t>{KIND + 3, KIND + 3}));
    EXPECT_EQ(s.rec->calls[from].text, "RTAS HostCallback: Unhandled opcode 0");
    EXPECT_EQ(s.rec->calls[from].index, 0x43765063);   // the private channel code

    // An effect that is not one is refused.
    AEffect impostor{};
    // A null effect got 2400 for this same question above. One with the wrong magic gets 0 and a
    // message.
    impostor.magic = 0x12345678;
    EXPECT_EQ(host(&impostor, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_NE(s.folder.log().find("Tolvik message: Effect or effect magic is bad.\n"), std::string::npos);
}

TEST(RtasShellRecording, ProgramTravelsInTheChunk)
{
    Shell s;
    CEffectProcessRTAS* p = s.driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    s.rec->chunk = s.chunkOf(1000, 3);
    int32_t size = 0;
    // Asking for the size fetches the program and keeps it: 1000 bytes and the 56 of the header
    // make 1056.
    ASSERT_EQ(p->GetChunkSize(TKPS, &size), noErr);
    EXPECT_EQ(size, 1056);
    // The program changes before the host fetches it: the bytes counted are written.
    const std::vector<uint8_t> counted = s.rec->chunk;
    s.rec->chunk = s.chunkOf(10, 9);
    std::vector<uint8_t> bytes(1056, 0xEE);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    ASSERT_EQ(p->HostGetChunk(TKPS, chunk), noErr);
    EXPECT_EQ(chunk->fSize, 1056);
    EXPECT_EQ(chunk->fChunkID, TKPS);
    EXPECT_STREQ(chunk->fName, "Plug-in internal state");
    // The program follows the 56-byte header and is the one kept at the size request, not the 10
    // bytes set since.
    EXPECT_TRUE(std::equal(counted.begin(), counted.end(), bytes.begin() + 56));
    const std::string log = s.folder.log();
    EXPECT_NE(log.find("CCorvaneRtasProcessRTAS::GetChunkSize: m_iCachedCopyOfPresetBytes is 1000\n"),
              std::string::npos);

    // Without a size request first: the header alone.
    std::vector<uint8_t> header(56, 0xEE);
    // The buffer holds the header and nothing else, so a program written here would run past its
    // end.
    ASSERT_EQ(p->GetChunk(TKPS, reinterpret_cast<SFicPlugInChunk*>(header.data())), noErr);
    EXPECT_EQ(reinterpret_cast<SFicPlugInChunk*>(header.data())->fSize, 56);

    // sizeWord is what the header claims and handedOver is how many bytes really arrive. They are
    // set apart so that the two can disagree.
    struct Restore {
        const char* name;
        int32_t sizeWord;
        int32_t handedOver;
        ComponentResult result;
        bool reachesEffect;
    };
    // 1056 carries 1000 program bytes. 56 and 20 leave none, which is accepted without a call to
    // the effect. 1056 claimed with 600 handed over is an error, and the effect is not called
    // either.
    for (const Restore& r : {Restore{"whole", 1056, 1056, noErr, true}, Restore{"header only", 56, 1056, noErr, false},
                             Restore{"size word below the header", 20, 1056, noErr, false},
                             Restore{"size word past the bytes handed over", 1056, 600, kRtasErrBadChunk, false}}) {
        SCOPED_TRACE(r.name);
        // Emptied for each case, so the bytes compared at the end cannot be left from an earlier
        // one.
        s.rec->chunkSet.clear();
        const size_t from = s.rec->calls.size();
        std::vector<uint8_t> in(bytes.begin(), bytes.begin() + r.handedOver);
        reinterpret_cast<SFicPlugInChunk*>(in.data())->fSize = r.sizeWord;
        EXPECT_EQ(s.driver.restoreChunk(p, TKPS, in), r.result);
        bool setChunk = false;
        for (size_t i = from; i < s.rec->calls.size(); ++i)
            if (s.rec->calls[i].opcode == effSetChunk) {
                setChunk = true;
                // In VST 2, index 1 marks the chunk as a single program and 0 as a whole bank.
                EXPECT_EQ(s.rec->calls[i].index, 1);
                // The effect gets the program without its header: 1056 - 56.
                EXPECT_EQ(s.rec->calls[i].value, 1000);
            }
        EXPECT_EQ(setChunk, r.reachesEffect);
        if (r.reachesEffect) {
            EXPECT_EQ(s.rec->chunkSet, counted);
        }
    }
    EXPECT_NE(s.folder.log().find("SetChunk: refused, the size word is larger than the chunk handed over: 1056\n"),
              std::string::npos);

    // The chunk operations' scope lines reach the effect too.
    bool entered = false;
    for (const RecordedCall& call : s.rec->calls)
        entered |= call.opcode == effVendorSpecific && call.value == 3 && call.text == "ENTER SCOPE: SetChunk";
    EXPECT_TRUE(entered);
}

TEST(RtasShellRecording, ControlsChunkOfTheLibraryKeepsBypass)
{
    Shell s;
    // Two processes of one shell, each with its own bypass: the state is saved from a and restored
    // into b.
    CEffectProcessRTAS* a = s.driver.createProcess(2, 48000);
    CEffectProcessRTAS* b = s.driver.createProcess(2, 48000);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->GetNumChunks(), 2);
    EXPECT_EQ(a->GetChunkID(0), kRtasControlsChunkID);
    EXPECT_EQ(a->GetChunkID(1), TKPS);
    a->SetControlValue(1, 1);
    const std::vector<uint8_t> saved = s.driver.saveChunk(a, kRtasControlsChunkID);
    // The same 56-byte header, then 8 bytes of control state.
    ASSERT_EQ(saved.size(), 64u);
    EXPECT_STREQ(reinterpret_cast<const SFicPlugInChunk*>(saved.data())->fName, "Complete Controls State");
    // Cut short, or with a size word past its bytes: refused, nothing changed.
    EXPECT_EQ(s.driver.restoreChunk(b, kRtasControlsChunkID, std::vector<uint8_t>(saved.begin(), saved.end() - 4)),
              kRtasErrBadChunk);
    EXPECT_EQ(s.driver.restoreChunk(b, kRtasControlsChunkID, std::vector<uint8_t>(saved.begin(), saved.begin() + 20)),
              kRtasErrBadChunk);
    // Looked at before the good restore, so a refused chunk that had been applied in part would
    // show.
    EXPECT_FALSE(b->IsBypassed());
    EXPECT_EQ(s.driver.restoreChunk(b, kRtasControlsChunkID, saved), noErr);
    EXPECT_TRUE(b->IsBypassed());
    // The bytes are good but the ID belongs to no chunk, which has an error code of its own.
    EXPECT_EQ(s.driver.restoreChunk(b, qvxRtasFourCC("none"), saved), kRtasErrUnknownChunk);
}

TEST(RtasShellRecording, MonoMetersAnswerOneSilentChannel)
{
    Shell s;
    CEffectProcessRTAS* p = s.driver.createProcess(1, 48000);
    ASSERT_NE(p, nullptr);
    // The sevens mark untouched entries: a mono process fills the first of each pair with 0 and
    // must leave the second alone.
    int32_t levels[2] = {7, 7}, clips[2] = {7, 7};
    EXPECT_EQ(p->getMeterValues(levels, clips), 1);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(clips[0], 0);
    EXPECT_EQ(levels[1], 7);
    auto audio = ramp(1, 64);
    s.driver.render(p, audio, 64);
    EXPECT_EQ(s.rec->calls.back().opcode, PROCESS);
}

TEST(RtasShellRecording, EntryFoundUnderItsOlderName)
{
    // Only the name of the library's entry differs, so the effect must see the same opening calls
    // as in the first test.
    Shell s(QVX_RECORDING_PLUGIN_MAIN);
    ASSERT_NE(s.rec, nullptr);
    EXPECT_NE(s.driver.createProcess(2, 48000), nullptr);
    EXPECT_EQ(opcodes(*s.rec), (std::vector<intptr_t>{effOpen, KIND + 5, KIND + 3}));
}

TEST(RtasShellRecording, WithoutTheBinaryAudioPassesThrough)
{
    // No binary is put beside the shell, so rec is null from here on. The missing library is
    // reported on opening but does not make it fail.
    Shell s(std::string{});
    EXPECT_NE(s.folder.log().find("Tolvik message: Could not load binary " + s.folder.shell() + ".bin\n"),
              std::string::npos);
    CEffectProcessRTAS* p = s.driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    auto audio = ramp(2, 700);
    const auto in = audio;
    s.driver.render(p, audio, 256);
    EXPECT_EQ(audio, in);
    const std::vector<uint8_t> chunk = s.driver.saveChunk(p, TKPS);
    ASSERT_EQ(chunk.size(), 56u);
    EXPECT_EQ(reinterpret_cast<const SFicPlugInChunk*>(chunk.data())->fSize, 56);
    // A chunk saved where the plug-in was present must still load: it is accepted although no
    // effect can take its 1000 bytes.
    std::vector<uint8_t> restore(1056, 0);
    reinterpret_cast<SFicPlugInChunk*>(restore.data())->fSize = 1056;
    EXPECT_EQ(s.driver.restoreChunk(p, TKPS, restore), noErr);
    // Starts with no zero in it, so the check shows that all four sides were written. Or-ing them
    // gives 0 only if each one is 0.
    Rect r{1, 2, 3, 4};
    p->GetViewRect(&r);
    EXPECT_EQ(r.top | r.left | r.bottom | r.right, 0);
    // Nothing to compare: the call only has to return when there is no editor to show.
    p->SetViewPort(0);
    s.driver.destroyProcess(p);
}

TEST(RtasShellRecording, EntryWithoutEffectGivesAPassThroughProcess)
{
    // Uses the folder and driver directly, as no record is read. This library does load, unlike in
    // the test above, but its entry returns no effect.
    ShellFolder folder(QVX_RECORDING_PLUGIN_NONE, shippedBax());
    qvxRtasHostDriver driver;
    ASSERT_TRUE(driver.open(folder.shell()));
    CEffectProcessRTAS* p = driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);
    auto audio = ramp(2, 100);
    const auto in = audio;
    driver.render(p, audio, 100);
    EXPECT_EQ(audio, in);
}
