// Companion paths, settings, log and message box: module-wide state written
// while the group is built or destroyed, on the host's main thread.
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/qvxModuleFile.h"
#include "platform/qvxStoredFileOpen.h"
#include "platform/vst2/qvxVstPrivateChannel.h"
#include "rtas_shell/CorvaneRtasShell.h"

namespace {

struct SettingsRecord {
    std::string key;
    std::string value;
};

std::string g_libraryPath;
std::string g_settingsPath;
std::string g_logPath;
bool g_logging = false;                     // on from the first group construction
std::vector<SettingsRecord> g_settings;     // in file order

// Log lines come from any thread (the host callback runs on the audio
// thread too); each is appended whole.
std::mutex& logLock()
{
    static std::mutex lock;
    return lock;
}

// Takes the line that starts at from (none at the text's end), appends its
// record and answers where the next line starts (the text's size after a
// final line end), npos after a last line without one. Offsets, not copies of the rest: a long file reads in one pass.
size_t parseLineAt(const std::string& text, size_t from)
{
    if (from >= text.size())
        return std::string::npos;
    size_t equals = from;
    size_t end = text.size();
    size_t next = std::string::npos;   // npos: the line was the last one
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            equals = i;
        } else if (c == '\r' || c == '\n') {
            end = i;
            const bool pair = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
                              text[i + 1] != c;
            next = i + (pair ? 2 : 1);
            break;
        }
    }
    SettingsRecord record;
    record.key = text.substr(from, equals - from);
    record.value = equals < end ? text.substr(equals + 1, end - equals - 1) : std::string();
    g_settings.push_back(std::move(record));
    return next;
}

}  // namespace

const std::string& fn_libraryPath() { return g_libraryPath; }
const std::string& fn_settingsPath() { return g_settingsPath; }
const std::string& fn_logPath() { return g_logPath; }

void fn_buildFilePaths()
{
    const std::string module = qvxModuleFileName();
    g_libraryPath = module + ".bin";
    g_settingsPath = module + ".bax";
    g_logPath = module + ".log";
    g_logging = true;
    std::remove(g_logPath.c_str());
    fn_writeLog("Creating log file");
    fn_readIniFile();
}

void fn_readIniFile()
{
    fn_Scope scope("fn_readIniFile");
    // A FIFO or a device at the settings' place is refused as a missing
    // file is, never waited on: the host's scan would hang with it.
    const int fd = qvxOpenStoredFile(g_settingsPath, O_RDONLY);
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0)
            close(fd);
        fn_messageBox("Could not open config file: ", g_settingsPath.c_str());
        return;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    fn_readIniText(text);
}

void fn_readIniText(const std::string& bytes)
{
    // The text ends at its first NUL, as a C string read would.
    const std::string text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    for (size_t at = 0; at != std::string::npos;)
        at = parseLineAt(text, at);
}

std::string fn_getIniString(const std::string& key)
{
    if (g_settings.empty())
        fn_readIniFile();
    for (const SettingsRecord& r : g_settings)
        if (r.key == key)
            return r.value;
    return "Not found";
}

int32_t fn_getIniInt(const std::string& key)
{
    int value = 0;
    if (std::sscanf(fn_getIniString(key).c_str(), "%d", &value) != 1)
        return 0;
    return int32_t(value);
}

void fn_clearSettings() { g_settings.clear(); }

void fn_log(AEffect* effect, const char* prefix, const char* text)
{
    std::string line;
    if (prefix)
        line += prefix;
    if (text)
        line += text;
    if (effect && effect->dispatcher)
        effect->dispatcher(effect, effVendorSpecific, QVX_VST_PRIVATE_CODE, QVX_VST_PRIVATE_LOG_TEXT,
                           line.data(), 0.0f);
    fn_writeLog(line);
}

void fn_logInt(AEffect* effect, const char* text, int32_t number)
{
    fn_log(effect, text, std::to_string(number).c_str());
}

void fn_writeLog(const std::string& line)
{
    if (!g_logging)
        return;
    std::lock_guard<std::mutex> hold(logLock());
    FILE* f = std::fopen(g_logPath.c_str(), "ab");
    if (!f)
        return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

void fn_messageBox(const char* text, const char* second)
{
    std::string line = "Tolvik message: ";
    if (text)
        line += text;
    if (second)
        line += second;
    std::cerr << line << std::endl;
    fn_writeLog(line);
}

fn_Scope::fn_Scope(const char* name, AEffect* effect) : m_name(name), m_pEffect(effect)
{
    fn_log(m_pEffect, "ENTER SCOPE: ", m_name);
}

fn_Scope::~fn_Scope() { fn_log(m_pEffect, "EXIT SCOPE: ", m_name); }
