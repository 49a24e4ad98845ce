#include "gui/modulepanel/qvxModuleParamsFile.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <exception>
#include <memory>
#include <optional>

namespace {
// The blob type a module parameter file holds: the one programs store too.
constexpr int32_t kBlobType = QVX_BLOB_SHORT;
}

bool qvxReprepareModule(Xi_miscCoreAccess* module, const std::function<void()>& change)
{
    const char* name = module->getModuleName() ? module->getModuleName() : "";
    const int32_t size = module->getPresetBlobSize(kBlobType);
    const std::unique_ptr<uint8_t[]> before(module->getPresetBlob(kBlobType));
    module->unprepare();
    change();
    try {
        module->prepare();
        return true;
    } catch (const std::exception& e) {
        QVX_LOG(QVX_LOG_ERROR, "Module %s could not be prepared with its new settings (%s); it keeps its own",
                name, e.what());
    }
    if (before)
        module->setPreset(before.get(), size, kBlobType);
    try {
        module->prepare();
    } catch (const std::exception& e) {
        QVX_LOG(QVX_LOG_ERROR, "Module %s could not be prepared again (%s) and stays unprepared",
                name, e.what());
    }
    return false;
}

void qvxTellModuleLackedMemory(const std::string& moduleName)
{
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "Module %s could not get the memory it needs for these settings.\n"
               "They were refused and the module keeps its own.",
               moduleName.c_str());
}

std::string qvxModuleParamsFolder()
{
    return qvxDataFolder() + "/moduleparams";
}

bool qvxLoadModuleParams(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::string& path)
{
    if (!module || path.empty())
        return false;
    qvxFile file(path, qvxFile::modeRead);
    if (!file.IsOpened())
        return false;
    const int32_t expected = module->getPresetBlobSize(kBlobType);
    const wxFileOffset length = file.Length();
    if (length != expected) {
        QVX_LOG(QVX_LOG_WARNING, "File length is %d, should be %d", int(length), int(expected));
        qvxMessage(QVX_MSG_OK, "Could not open file:\n%s\n\nParameter file format may have changed.", path.c_str());
        return false;
    }
    // Read before the lock: the audio thread never waits for the disk, and a
    // short read (the file shrank meanwhile) leaves the module untouched.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(expected > 0 ? expected : 1)]);
    if (file.read(buffer.get(), expected) != expected) {
        QVX_LOG(QVX_LOG_WARNING, "Short read of module parameters \"%s\"", path.c_str());
        qvxMessage(QVX_MSG_OK, "Could not open file:\n%s\n\nParameter file format may have changed.", path.c_str());
        return false;
    }
    bool taken = false;
    bool prepared = true;
    {
        // The settings are derived whole while the lock is held: the audio
        // thread plays silence meanwhile instead of waiting for them.
        std::optional<qvxSkippingEdit> skip;
        if (engine)
            skip.emplace(engine);
        qvxEngineLock lock(engine);
        prepared = qvxReprepareModule(
            module, [&] { taken = module->setPreset(buffer.get(), expected, kBlobType) != 0; });
    }
    if (!prepared) {
        qvxTellModuleLackedMemory(module->getModuleName());
        return false;
    }
    // A refused record left the module as it was; the player hears why
    // nothing changed (outside the lock: the box waits for the player).
    if (!taken) {
        QVX_LOG(QVX_LOG_WARNING, "Module %s refused the parameters of \"%s\"", module->getModuleName(), path.c_str());
        qvxMessage(QVX_MSG_OK, "Could not load file:\n%s\n\nThe module refused the settings it holds and keeps its own.",
                   path.c_str());
        return false;
    }
    return true;
}

std::string qvxModuleParamsPath(const std::string& chosen, const std::string& moduleName)
{
    const size_t slash = chosen.find_last_of("/\\");
    const size_t dot = chosen.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? chosen.substr(0, dot) : chosen) + "." + moduleName;
}

bool qvxSaveModuleParams(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::string& chosen)
{
    if (!module || chosen.empty())
        return false;
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> blob;
    {
        // One picture of the settings: a setter's swap does not come between.
        qvxEngineLock lock(engine);
        size = module->getPresetBlobSize(kBlobType);
        blob.reset(module->getPresetBlob(kBlobType));
    }
    const std::string path = qvxModuleParamsPath(chosen, module->getModuleName());
    if (!blob || size <= 0 || !qvxWriteFileReplacing(path, blob.get(), size_t(size))) {
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not write file:\n%s", path.c_str());
        return false;
    }
    return true;
}

bool qvxSaveModuleParams(Xi_miscCoreAccess* module, const std::string& chosen)
{
    return qvxSaveModuleParams(nullptr, module, chosen);
}
