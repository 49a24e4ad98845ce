// The loader against real plug-ins: Debian's LSP "Delay Compensator Stereo"
// (its delay moves an impulse by exactly the samples set; its chunk carries
// its parameters into a new instance), a library that exports only the
// older entry name, one whose entry returns no effect, and files that are
// no plug-ins at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/qvxVst2Loader.h"

#ifdef QVX_SANITIZED
// The delay compensator leaves memory of its own behind after effClose,
// which is not ours to answer for.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

const char* const LSP_DELAY = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 48000;
    case audioMasterGetBlockSize:
        return 256;
    default:
        return 0;
    }
}

intptr_t oldHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2300 : 0;
}

std::string text(AEffect* e, int32_t opcode, int32_t index)
{
    char buffer[256] = "";
    qvxVst2Dispatch(e, opcode, index, 0, buffer);
    return buffer;
}

// The index of the parameter with that name; -1 when none.
int32_t parameter(AEffect* e, const std::string& name)
{
    for (int32_t i = 0; i < e->numParams; ++i)
        if (text(e, effGetParamName, i) == name)
            return i;
    return -1;
}

void start(AEffect* e)
{
    qvxVst2Dispatch(e, effOpen);
    qvxVst2Dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    qvxVst2Dispatch(e, effSetBlockSize, 0, 256);
    qvxVst2Dispatch(e, effMainsChanged, 0, 1);
}

}  // namespace

TEST(Vst2Loader, DrivesDebiansDelayCompensator)
{
    qvxVst2Loader loader(LSP_DELAY);
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    AEffect* e = loader.createEffect(&host);
    ASSERT_NE(e, nullptr) << loader.error();
    EXPECT_EQ(text(e, effGetEffectName, 0), "Delay Compensator Stereo");
    EXPECT_EQ(qvxVst2Dispatch(e, effGetVstVersion), 2400);
    ASSERT_EQ(e->numInputs, 2);
    ASSERT_EQ(e->numOutputs, 2);
    ASSERT_NE(e->flags & effFlagsCanReplacing, 0);

    // The samples parameter's range from its own display at the top.
    const int32_t samples = parameter(e, "samp");
    ASSERT_GE(samples, 0);
    e->setParameter(e, samples, 1.0f);
    const int maximum = std::atoi(text(e, effGetParamDisplay, samples).c_str());
    ASSERT_GT(maximum, 100);
    e->setParameter(e, samples, 100.0f / float(maximum));
    EXPECT_EQ(std::atoi(text(e, effGetParamDisplay, samples).c_str()), 100);
    start(e);

    std::vector<float> l(256), r(256), outL(256), outR(256);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {outL.data(), outR.data()};
    std::vector<float> left, right;
    for (int block = 0; block < 4; ++block) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        if (block == 0)
            l[10] = r[10] = 1.0f;
        e->processReplacing(e, ins, outs, 256);
        left.insert(left.end(), outL.begin(), outL.end());
        right.insert(right.end(), outR.begin(), outR.end());
    }
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i], i == 110 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(right[i], i == 110 ? 1.0f : 0.0f) << i;
    }

    // Its chunk, given to a new instance, gives the same parameters.
    e->setParameter(e, parameter(e, "dry"), 0.5f);
    void* data = nullptr;
    const intptr_t size = qvxVst2Dispatch(e, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
    AEffect* other = loader.createEffect(&host);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, e);
    qvxVst2Dispatch(other, effSetChunk, 0, intptr_t(chunk.size()), const_cast<char*>(chunk.data()));
    ASSERT_EQ(other->numParams, e->numParams);
    for (int32_t i = 0; i < e->numParams; ++i)
        EXPECT_EQ(other->getParameter(other, i), e->getParameter(e, i)) << text(e, effGetParamName, i);

    qvxVst2Dispatch(e, effMainsChanged, 0, 0);
    qvxVst2Dispatch(e, effClose);
    qvxVst2Dispatch(other, effClose);
}

TEST(Vst2Loader, OlderEntryNameAndTheMagicCheck)
{
    qvxVst2Loader loader(QVX_TEST_OLD_ENTRY_PLUGIN);
    ASSERT_TRUE(loader.isOpen()) << loader.error();
    AEffect* e = loader.createEffect(&host);
    ASSERT_NE(e, nullptr) << loader.error();
    EXPECT_EQ(e->magic, kVstMagic);
    EXPECT_EQ(loader.createEffect(&oldHost), nullptr);
    EXPECT_NE(loader.error().find("not a VST 2 effect"), std::string::npos);
}

TEST(Vst2Loader, FilesThatAreNoPlugins)
{
    qvxVst2Loader loader;
    EXPECT_FALSE(loader.open(QVX_TEST_PLUGIN));
    EXPECT_NE(loader.error().find("no VST 2 entry"), std::string::npos);
    EXPECT_FALSE(loader.open("/nonexistent/plugin.so"));
    EXPECT_FALSE(loader.error().empty());
    EXPECT_FALSE(loader.open(QVX_SOURCE_DIR "/README.md"));
    EXPECT_EQ(loader.createEffect(&host), nullptr);
    EXPECT_FALSE(loader.isOpen());
}
