// What every engine test process needs before its first engine: a data
// folder of its own, named by a registry file of its own, so that options,
// logs and settings never touch the build's folder; and message boxes
// answered without a user, their texts kept in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "tests/support/qvxTestSupport.h"

namespace qvxTest {

// Settled once; every engine of the process uses it.
inline const std::string& dataFolder()
{
    static TempDir* dir = [] {
        auto* d = new TempDir();
        removeAtExit(d->path());
        useRegistry(*d, d->path());
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        return d;
    }();
    return dir->path();
}

// The data folder with the build's skin pictures (the files of
// installDir/skins) copied into its skins folder, once per process.
inline const std::string& skinnedDataFolder(const std::string& installDir)
{
    static const std::string& data = [&installDir]() -> const std::string& {
        const std::string& d = dataFolder();
        const std::string skins = d + "/skins";
        std::filesystem::create_directories(skins);
        for (const auto& entry : std::filesystem::directory_iterator(installDir + "/skins"))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), skins + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    return data;
}

// Message boxes answered with their default.
struct Messages {
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }
    static int32_t present(int32_t flags, const char* text, const char*, bool, wxWindow*)
    {
        texts().push_back(text ? text : "");
        return qvxMessageDefaultAnswer(flags);
    }
    // Clears the record and starts recording.
    static void record()
    {
        texts().clear();
        qvxMessageSetPresenter(&Messages::present);
    }
};

}  // namespace qvxTest
