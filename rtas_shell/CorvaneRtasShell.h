// The shell's module-wide functions: companion paths, the ".bax" settings,
// the plain-text log, the message box, and the bridge to the CorvaneVst
// library (loading, one effect per process, its host callback and every
// dispatcher call the shell makes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vst2/qvxVst2Abi.h"

// ---------------------------------------------------------------- paths, settings, log

// The module's file name with ".bin", ".bax" and ".log" appended.
const std::string& fn_libraryPath();
const std::string& fn_settingsPath();
const std::string& fn_logPath();

// Builds the three paths, switches logging on, starts the log afresh with
// "Creating log file" and reads the settings.
void fn_buildFilePaths();
// Appends the settings file's records to the store.
void fn_readIniFile();
// Appends the records of every line of the file's bytes, in one pass.
void fn_readIniText(const std::string& bytes);
// The first record's value for key, else "Not found".
std::string fn_getIniString(const std::string& key);
// The leading decimal number of the value ("%d"), 0 when there is none.
int32_t fn_getIniInt(const std::string& key);
// Empties the settings store (the module unloads).
void fn_clearSettings();

// One log line: prefix and text joined; sent to the effect (private kind
// 3) first when one is given.
void fn_log(AEffect* effect, const char* prefix, const char* text);
void fn_logInt(AEffect* effect, const char* text, int32_t number);
// Appends line and "\n" to the log while logging is on.
void fn_writeLog(const std::string& line);
// No window here: the joined texts go to standard error and the log as
// "Tolvik message: ...".
void fn_messageBox(const char* text, const char* second);

// "ENTER SCOPE: " name now, "EXIT SCOPE: " name when the scope is left
// (also by an exception); sent to the effect as well when one is given.
class fn_Scope {
public:
    explicit fn_Scope(const char* name, AEffect* effect = nullptr);
    ~fn_Scope();
    fn_Scope(const fn_Scope&) = delete;
    fn_Scope& operator=(const fn_Scope&) = delete;

private:
    const char* m_name;
    AEffect* m_pEffect;
};

// ---------------------------------------------------------------- bridge

class CCorvaneRtasProcessRTAS;

// Loads the library at the ".bin" path and finds its entry; the handle, or
// null (with a message) when it cannot be loaded.
void* fn_openBuddy();
qvxVst2MainEntry fn_getMainEntry(void* handle);
// Clears the entry and unloads the library.
void fn_closeBuddy(void* handle);
// A new effect for the process, opened and told that it runs under the
// shell; null without an entry or when the entry made none.
AEffect* fn_createOneVST(CCorvaneRtasProcessRTAS* process);
intptr_t RtasHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

void fn_closeOneVST(AEffect* effect);
intptr_t fn_suspend(AEffect* effect);
intptr_t fn_resume(AEffect* effect);
intptr_t fn_setSampleRate(AEffect* effect, float rate);
intptr_t fn_setBlockSize(AEffect* effect, int32_t frames);
void fn_processReplacing(AEffect* effect, float** channels, int32_t frames);
// Copies the effect's editor rectangle into the four values when it answers one.
intptr_t fn_editGetRect(AEffect* effect, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
intptr_t fn_editOpen(AEffect* effect, void* window, float x, float y);
intptr_t fn_editClose(AEffect* effect);
intptr_t fn_sendEditorRect(AEffect* effect, int16_t left, int16_t top, int16_t right, int16_t bottom);
// The byte count of the current program's chunk; *buffer a new copy the
// caller releases with delete[] (null when there are no bytes).
int32_t fn_getChunk(AEffect* effect, uint8_t** buffer);
intptr_t fn_setChunk(AEffect* effect, const uint8_t* data, int32_t size);
int32_t fn_getNumAutomatableParams(AEffect* effect);
intptr_t fn_getParamName(AEffect* effect, int32_t index, char* text);
void fn_setParameter(AEffect* effect, int32_t index, float value);
