// The library as a host meets it: the raw plug-in structure at its byte
// offsets, the exported entry under both names and nothing else, the
// version handshake, independent effects, flush-to-zero at load, and the
// data folder found through the registry files (or none at all).
#include <gtest/gtest.h>

#include <cstring>
#include <xmmintrin.h>

#include <wx/app.h>
#include <wx/init.h>

#include "platform/qvxFlushDenormals.h"
#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

#ifdef QVX_SANITIZED
// The engine keeps a few process-lifetime objects (locks, folders, the log's
// slots) reachable only from the library's globals; once a test unloads the
// library they read as leaks. The wrapper's own allocations are checked for
// leaks in its in-process test.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

template <typename V>
V at(const AEffect* e, size_t offset)
{
    V v;
    std::memcpy(&v, reinterpret_cast<const char*>(e) + offset, sizeof v);
    return v;
}

}  // namespace

TEST(CorvaneVstLibrary, RawStructureAtTheInterfaceOffsets)
{
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr) << loader.error();
    const AEffect* e = effect.get();
    EXPECT_EQ(at<int32_t>(e, 0), 0x56737450);   // 'VstP'
    EXPECT_EQ(at<int32_t>(e, 40), 128);          // programs
    EXPECT_EQ(at<int32_t>(e, 44), 33);           // parameters
    EXPECT_EQ(at<int32_t>(e, 48), 2);            // inputs
    EXPECT_EQ(at<int32_t>(e, 52), 2);            // outputs
    EXPECT_EQ(at<int32_t>(e, 56), 48);           // replacing and chunks; no editor, no doubles
    EXPECT_EQ(at<intptr_t>(e, 64), 0);           // resvd1
    EXPECT_EQ(at<int32_t>(e, 112), 0x43765472);  // 'CvTr'
    EXPECT_NE(at<void*>(e, 8), nullptr);
    EXPECT_NE(at<void*>(e, 120), nullptr);
    EXPECT_NE(at<void*>(e, 128), nullptr);
    EXPECT_EQ(hostLog().wantMidi, 1);

    EXPECT_EQ(effect.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(effect.dispatch(effCanBeAutomated, 18), 1);
    EXPECT_EQ(effect.dispatch(effCanBeAutomated, 33), 0);
    // By number, as a host sends them: 77 asks for double precision (refused:
    // no doubles), 72 is the host's stop-processing notice.
    static_assert(effSetProcessPrecision == 77);
    EXPECT_EQ(effect.dispatch(77, 0, 1), 0);
    EXPECT_EQ(effect.dispatch(72), 0);
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1);
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 0);
    EXPECT_EQ(effect.dispatch(effCanDo), 0);   // no text
    EXPECT_EQ(effect.dispatch(9999), 0);
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(effect.dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(effect.dispatch(effEditOpen), 0);
    EXPECT_EQ(effect.text(effGetEffectName), "Corvane Trion");
    EXPECT_EQ(effect.text(effGetVendorString), "Tolvik Electronics");
    EXPECT_EQ(effect.text(effGetProductString), "Tolvik Electronics Corvane Trion");
}

// Without a display no editor is offered; a host that asks all the same
// finds why, and what it may show instead, in the log once.
TEST(CorvaneVstLibrary, EditorAskedForWhereNoneIsOfferedIsLoggedOnce)
{
    PluginCopy copy(Registry::Beside, "log = true");
    {
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr) << loader.error();
        ERect* rect = nullptr;
        int window = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(effect.dispatch(effEditGetRect, 0, 0, &rect), 0);
            EXPECT_EQ(effect.dispatch(effEditOpen, 0, 0, &window), 0);
            effect.dispatch(effEditClose);
        }
        effect.close();
        loader.close();
    }
    const std::string page = qvxTest::readFile(copy.data() + "/Session.htm");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(qvxTest::occurrences(page, "The host asked for an editor"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "The host asked for an editor (effEditGetRect); this process offers none: "
                                         "no X display opens. The host's own controls show the 33 parameters "
                                         "and the 128 programs"),
              1u)
        << page;
}

TEST(CorvaneVstLibrary, ExportsOneEntryUnderTwoNames)
{
    PluginCopy copy;
    const std::string symbols =
        qvxTest::run("nm -D --defined-only '" + copy.library() + "' | awk '{print $3}' | sort");
    EXPECT_EQ(symbols, "VSTPluginMain\nmain\n");

    qvxDynamicLibrary library(copy.library());
    ASSERT_TRUE(library.isOpen());
    EXPECT_NE(library.symbol("VSTPluginMain"), nullptr);
    EXPECT_EQ(library.symbol("main"), library.symbol("VSTPluginMain"));
}

TEST(CorvaneVstLibrary, LoadingSetsFlushToZeroButNotDenormalsAreZero)
{
    PluginCopy copy;
    const uint32_t before = _mm_getcsr();
    _mm_setcsr(before & ~(QVX_MXCSR_FTZ | QVX_MXCSR_DAZ));
    qvxVst2Loader loader(copy.library());
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(before);
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    EXPECT_EQ(after & QVX_MXCSR_FTZ, QVX_MXCSR_FTZ);
    EXPECT_EQ(after & QVX_MXCSR_DAZ, 0u);
}

TEST(CorvaneVstLibrary, AHostAnsweringNoVersionGetsNoEffect)
{
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    hostLog().versionAnswer = 0;
    EXPECT_EQ(loader.createEffect(&hostCallback), nullptr);
    EXPECT_EQ(loader.entry()(nullptr), nullptr);
    EXPECT_TRUE(qvxTest::fileExists(copy.data() + "/banks") == false) << "no engine may have started";
}

TEST(CorvaneVstLibrary, TwoEffectsAreIndependent)
{
    PluginCopy copy;
    std::vector<uint8_t> quiet = chunkWithOutputLevel(copy, -6.0f);
    qvxVst2Loader loader(copy.library());
    Effect a(loader), b(loader);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    ASSERT_NE(a.get(), b.get());
    a.start();
    b.start();
    a.dispatch(effSetChunk, 1, intptr_t(quiet.size()), quiet.data());
    a.get()->setParameter(a.get(), 0, 0.25f);
    b.get()->setParameter(b.get(), 0, 0.75f);
    EXPECT_NEAR(a.get()->getParameter(a.get(), 0), 0.25f, 1e-6);
    EXPECT_NEAR(b.get()->getParameter(b.get(), 0), 0.75f, 1e-6);

    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, 48000);
    EXPECT_NEAR(rms(a.run(in, 256), 24000) / rms(in, 24000), std::exp(-6.0 / 8.656), 1e-5);
    EXPECT_NEAR(rms(b.run(in, 256), 24000) / rms(in, 24000), 1.0, 1e-5);
    a.close();
    EXPECT_NEAR(rms(b.run(in, 256), 24000) / rms(in, 24000), 1.0, 1e-5);
    EXPECT_NEAR(b.get()->getParameter(b.get(), 0), 0.75f, 1e-6);
}

// Without registry.ini beside it the copy finds the user's registry file;
// with none at all it has no data folder and still plays.
TEST(CorvaneVstLibrary, DataFolderFromTheUsersRegistryOrNone)
{
    for (bool userFile : {true, false}) {
        SCOPED_TRACE(userFile ? "user's qvx-registry.ini" : "no registry file");
        PluginCopy copy(Registry::None);
        const std::string userData = copy.file("userdata");
        if (userFile) {
            mkdir(userData.c_str(), 0777);
            qvxTest::writeFile(copy.file("config/qvx-registry.ini"),
                               "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + userData + "\n");
        }
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr);
        effect.start();
        const std::vector<float> in = sine(1000.0, -12.0, 48000.0, 48000);
        const std::vector<float> out = effect.run(in, 256);
        EXPECT_NEAR(rms(out, 24000), rms(in, 24000), 1e-4);
        EXPECT_EQ(qvxTest::fileExists(userData + "/banks"), userFile);
    }
}

// wx starts with the library's own path as its one argument and ends when the
// library is unloaded; a process that runs wx keeps its own application.
TEST(CorvaneVstLibrary, WxStartsWithTheLibraryPathAndEndsAtUnload)
{
    PluginCopy copy;
    ASSERT_EQ(wxTheApp, nullptr);
    {
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr);
        ASSERT_NE(wxTheApp, nullptr);
        EXPECT_EQ(wxTheApp->argc, 1);
        EXPECT_EQ(std::string(wxTheApp->argv[0].utf8_str()), std::filesystem::canonical(copy.library()).string());
        effect.close();
        loader.close();
    }
    EXPECT_EQ(wxTheApp, nullptr);
    EXPECT_EQ(qvxTest::run("grep -c '" + copy.library() + "' /proc/" + std::to_string(getpid()) + "/maps"), "0\n");

    wxInitializer ours;
    ASSERT_TRUE(ours.IsOk());
    wxAppConsole* app = wxTheApp;
    PluginCopy second;
    qvxVst2Loader loader(second.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    EXPECT_EQ(wxTheApp, app);
    effect.close();
    loader.close();
    EXPECT_EQ(wxTheApp, app);
}

// Hosts often exit with the library loaded and effects open: wx must be
// ended before its own statics go, not after.
TEST(CorvaneVstLibrary, AHostMayExitWithTheLibraryLoaded)
{
    PluginCopy copy;
    for (bool closeEffect : {false, true}) {
        EXPECT_EXIT(
            {
                auto* loader = new qvxVst2Loader(copy.library());
                AEffect* effect = loader->createEffect(&hostCallback);
                if (!effect)
                    std::exit(2);
                if (closeEffect)
                    qvxVst2Dispatch(effect, effClose);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
