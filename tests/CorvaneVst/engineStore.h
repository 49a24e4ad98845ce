// Banks and chunks for the plug-in, written by the engine's own code in
// this process into a plug-in copy's data folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/CorvaneVst/vstHarness.h"
#include "tests/support/qvxWritableBanks.h"

namespace vstTest {

struct StoredProgram {
    int32_t slot;
    std::string name;
    float outputDb;
};

// Sets the test process's data folder to the copy's and runs fn with an
// engine of the product started there; the plug-in finds what fn stored.
inline void withEngine(const PluginCopy& copy, const std::function<void(Xi_miscNativeAccess&)>& fn)
{
    setenv("QVX_REGISTRY", copy.file("registry.ini").c_str(), 1);
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    {
        // The copy's bank 0 is where the plug-in finds its programs.
        qvxTest::WritableBanks banks;
        cvxTest::RecordingWrapper host;
        cvxTest::ProductEngine<float, 0> engine(&host);
        engine.postCtor(-1, -1);
        fn(engine);
    }
    unsetenv("QVX_REGISTRY");
}

inline void storeBank(const PluginCopy& copy, const std::vector<StoredProgram>& programs)
{
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        for (const StoredProgram& p : programs) {
            engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, p.outputDb);
            ASSERT_EQ(engine.saveProgram("Test bank", 0, p.name, p.slot), p.slot);
        }
    });
}

inline std::vector<uint8_t> chunkWithOutputLevel(const PluginCopy& copy, float outputDb)
{
    std::vector<uint8_t> bytes;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, outputDb);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        bytes.assign(data, data + length);
        delete[] data;
    });
    return bytes;
}

}  // namespace vstTest
