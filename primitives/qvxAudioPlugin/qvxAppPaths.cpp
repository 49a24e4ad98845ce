/*
 * Works out the folders a plug-in uses and keeps them for the whole process behind one lock. The
 * module folder comes from the module's own file name, the installation folder from the registry.
 * qvxGetDataPath builds the data folder from the installation folder, and qvxDataFilePath builds
 * file paths from the data folder, so the calls have to come in that order. The plain getters
 * return copies made under the lock, empty until the matching step has succeeded.
 */
#include "primitives/qvxAudioPlugin/qvxAppPaths.h"

#include "platform/qvxModuleFile.h"
#include "platform/qvxRegistry.h"
#include "platform/qvxThread.h"
#include "primitives/qvxMessage/qvxLog.h"
#include "primitives/qvxMessage/qvxMessage.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

struct AppPaths {
    qvxRecursiveLock lock;
    std::string moduleFolder;
    std::string installationFolder;
    std::string dataFolder;
    std::string registryKey;
    bool reportedNoDataFolder = false;
};

// Made by the first caller and never deleted, so code that runs during static destruction can
// still take the lock.
AppPaths& paths()
{
    static AppPaths* p = new AppPaths;   // lives as long as the process
    return *p;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void qvxStripFileName(std::string& path)
{
    // "C:\a\b.dll" becomes "C:\a": the name goes first, then one separator. A path without a
    // separator ends up empty.
    while (!path.empty() && !isSeparator(path.back()))
        path.pop_back();
    if (!path.empty())
        path.pop_back();
}

std::string qvxInitModulePaths()
{
    std::string folder = qvxModuleFileName();
    qvxStripFileName(folder);
    qvxLockGuard lock(paths().lock);
    paths().moduleFolder = folder;
    return folder;
}

std::string qvxGetInstallationDir(const char* product, const char* maker)
{
    const std::string key = std::string("SOFTWARE\\") + (maker ? maker : "") + "\\" + (product ? product : "");
    std::string folder;
    if (!qvxRegistry::readValue(key, "InstallationDir", folder))
        folder.clear();
    // An empty folder also fails this test, so a missing registry value gives the same message.
    // The message comes before the lock is taken, so other threads can read the paths meanwhile.
    if (!isFolder(folder)) {
        qvxMessage(516, "Could not find directory \"%s\"\n%s may not be installed properly.", folder.c_str(),
                   product ? product : "");
        folder.clear();
    }
    qvxLockGuard lock(paths().lock);
    // The key is kept even when the folder was not found.
    paths().registryKey = key;
    paths().installationFolder = folder;
    return folder;
}

std::string qvxGetDataPath(const std::string& relative)
{
    qvxLockGuard lock(paths().lock);
    // Leaves an earlier data folder as it is.
    if (paths().installationFolder.empty())
        return std::string();
    std::string result = paths().installationFolder;
    if (!relative.empty()) {
        // "X/" + "banks" is "X/banks", not "X//banks".
        while (result.size() > 1 && isSeparator(result.back()))
            result.pop_back();
        if (!isSeparator(relative.front()))
            result += '/';
        result += relative;
    }
    if (!result.empty() && isSeparator(result.back()))
        result.pop_back();
    // The last successful call decides which folder qvxDataFilePath uses.
    paths().dataFolder = result;
    return result;
}

std::string qvxModuleFolder()
{
    qvxLockGuard lock(paths().lock);
    return paths().moduleFolder;
}

std::string qvxInstallationFolder()
{
    qvxLockGuard lock(paths().lock);
    return paths().installationFolder;
}

std::string qvxDataFolder()
{
    qvxLockGuard lock(paths().lock);
    return paths().dataFolder;
}

std::string qvxRegistryKey()
{
    qvxLockGuard lock(paths().lock);
    return paths().registryKey;
}

std::string qvxDataFilePath(const std::string& name)
{
    qvxLockGuard lock(paths().lock);
    if (paths().dataFolder.empty()) {
        // Reported once per process, for the first file asked for; later calls just return an
        // empty path.
        if (!paths().reportedNoDataFolder) {
            paths().reportedNoDataFolder = true;
            QVX_LOG(QVX_LOG_ERROR, "No data folder: \"%s\" and the other files of the data folder are neither read nor written.",
                    name.c_str());
            fprintf(stderr, "%s: no data folder; \"%s\" and the other files of the data folder are neither read nor written.\n",
                    qvxMessageCaption(), name.c_str());
        }
        return std::string();
    }
    size_t start = 0;
    // Leading separators are dropped because one is added below: "/a.txt" gives dataFolder +
    // "/a.txt".
    while (start < name.size() && isSeparator(name[start]))
        ++start;
    return paths().dataFolder + "/" + name.substr(start);
}
