/*
 * Looks a value up in a list of ini files and falls back to live processor data for one key.
 * readValue takes the paths from searchPath in order and hands each to readValueFromFile, which
 * scans line by line up to the first match. Nothing is cached, so an edited file counts from the
 * next call.
 */
#include "platform/qvxRegistry.h"
#include "platform/qvxText.h"

#include "platform/qvxModuleFile.h"
#include "platform/qvxProcessor.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

// A registry file bigger than this is not a registry file; refusing it keeps
// a wrong QVX_REGISTRY (a disk image, a device) from being read whole.
constexpr std::streamoff kMaxRegistryFileBytes = 1 << 20;

// Case-insensitive (ASCII) comparison treating '\' and '/' alike.
bool sameKey(std::string a, std::string b)
{
    for (std::string* t : {&a, &b})
        for (char& c : *t)
            if (c == '/')
                c = '\\';
    return qvxEqualNoCase(a, b);
}

std::string stripSeparators(std::string key)
{
    while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    while (!key.empty() && (key.front() == '\\' || key.front() == '/'))
        key.erase(0, 1);
    return key;
}

bool isRegularFile(const std::string& path)
{
    // stat does not open the file, so a FIFO is turned away before an open could block on it.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char kProcessorKey[] = "Hardware\\Description\\System\\CentralProcessor\\0";

}  // namespace

std::vector<std::string> qvxRegistry::searchPath()
{
    std::vector<std::string> files;
    if (const char* env = std::getenv("QVX_REGISTRY"); env && *env)
        files.push_back(env);
    std::string module = qvxModuleFileName();
    size_t slash = module.find_last_of('/');
    if (slash != std::string::npos)
        files.push_back(module.substr(0, slash + 1) + "registry.ini");
    // A non-empty XDG_CONFIG_HOME replaces the folder under HOME rather than adding to it.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        files.push_back(std::string(xdg) + "/qvx-registry.ini");
    else if (const char* home = std::getenv("HOME"); home && *home)
        files.push_back(std::string(home) + "/.config/qvx-registry.ini");
    files.push_back("/etc/qvx-registry.ini");
    return files;
}

bool qvxRegistry::readValueFromFile(const std::string& file, const std::string& keyPath,
                                    const std::string& valueName, std::string& value)
{
    if (!isRegularFile(file))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    // tellg answers -1 after a failed seek, hence the check for a negative size.
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxRegistryFileBytes)
        return false;
    in.seekg(0);

    const std::string key = stripSeparators(qvxTrim(keyPath));
    bool inKey = false;
    std::string line;
    while (std::getline(in, line)) {
        // A NUL ends the line: what follows is not text.
        if (size_t nul = line.find('\0'); nul != std::string::npos)
            line.resize(nul);
        std::string t = qvxTrim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[') {
            // A line that starts with '[' and ends with ']' has at least two characters, so the
            // length given to substr can't drop below zero. A header that is malformed or names
            // another key ends the current section; a later header with the same key opens it
            // again.
            inKey = t.back() == ']' && sameKey(stripSeparators(qvxTrim(t.substr(1, t.size() - 2))), key);
            continue;
        }
        if (!inKey)
            continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        // The first match in the file wins, and an empty value after '=' still counts as found,
        // which ends the search through later files.
        if (sameKey(qvxTrim(t.substr(0, eq)), valueName)) {
            value = qvxTrim(t.substr(eq + 1));
            return true;
        }
    }
    return false;
}

bool qvxRegistry::readValue(const std::string& keyPath, const std::string& valueName, std::string& value)
{
    for (const std::string& file : searchPath())
        if (readValueFromFile(file, keyPath, valueName, value))
            return true;
    // Reached only when no file held the value, so a file can override what the processor reports.
    if (sameKey(stripSeparators(qvxTrim(keyPath)), kProcessorKey)) {
        if (sameKey(valueName, "ProcessorNameString"))
            value = qvxProcessorName();
        else if (sameKey(valueName, "Identifier"))
            value = qvxProcessorIdentifier();
        else
            return false;
        return !value.empty();
    }
    return false;
}
