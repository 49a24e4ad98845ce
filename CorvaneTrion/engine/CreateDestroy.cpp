/*
 * Makes and removes the engine in channel 0 of a wrapper. Creation settles caption and folders,
 * lets one option choose the sample type, then hands the new engine to the wrapper, completes it
 * and selects it.
 */
#include "CorvaneTrion/engine/CreateDestroy.h"

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "storage/programs/qvxOptions.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"

namespace {
const char* const g_product = "Corvane Trion";
const char* const g_maker = "Tolvik Electronics";
}

qvxTextFile* qvxOpenOptionsFile()
{
    return qvxOptions::openOptions(false);
}

bool qvxReadOptionBool(qvxTextFile* file, const std::string& key, bool def)
{
    return qvxOptions::readOptionBool(file, key.c_str(), def);
}

void createOurNativePlug(qvxFormatWrapper* wrapper)
{
    qvxMessageSetCaption(g_product);
    qvxInitModulePaths();
    qvxGetInstallationDir(g_product, g_maker);
    qvxGetDataPath("");

    qvxTextFile* options = qvxOpenOptionsFile();
    // Without the option the answer is false, which leads to the float engine.
    const bool quality = qvxReadOptionBool(options, "qualitymode", false);
    qvxOptions::closeOptions(options);

    QVX_SCOPE("createOurNativePlug");
    // postCtor runs before the engine is current: nothing may be forwarded
    // through the wrapper meanwhile.
    if (quality) {
        auto* engine = new CvxNative_regular<double, 1>(wrapper);
        // The wrapper holds the engine before postCtor runs, but it is selected only after
        // postCtor returns.
        wrapper->setDoubleEngine(0, engine);
        engine->postCtor(-1, -1);
        // The second argument picks the engine: 1 double, 0 float, -1 none.
        wrapper->selectEngine(0, 1);
    } else {
        auto* engine = new CvxNative_regular<float, 0>(wrapper);
        wrapper->setFloatEngine(0, engine);
        engine->postCtor(-1, -1);
        wrapper->selectEngine(0, 0);
    }
}

void destroyOurNativePlug(qvxFormatWrapper* wrapper)
{
    wrapper->destroyChannel(0);
    wrapper->selectEngine(0, -1);
}
