// Module parameter files: one module's enable word, channel word and state
// record (a QVX_BLOB_SHORT preset blob), exactly its blob size. The file
// layer is kept apart from the panel so that it can be checked without a
// display.
#pragma once

#include <functional>
#include <string>

class Xi_miscCoreAccess;
class Xi_miscNativeAccess;

// Engine lock held, processing skipped: module unprepared, changed by change
// and prepared again. A prepare that fails (its memory could not be got)
// gives the module back the settings it had, prepared with them again, and
// answers false, said in the log; the caller tells the player
// (qvxTellModuleLackedMemory) once the lock is gone.
bool qvxReprepareModule(Xi_miscCoreAccess* module, const std::function<void()>& change);
// The player's message for a false qvxReprepareModule. Outside the lock.
void qvxTellModuleLackedMemory(const std::string& moduleName);

// The folder the load and save selectors start in.
std::string qvxModuleParamsFolder();

// Loads path into module under the engine lock, processing skipped. A file of another length
// than the module's blob is refused with a message and changes nothing; a
// file that does not open or reads short changes nothing; a record the
// module refuses, or that the module cannot get the memory for, is reported
// with a message and leaves the module as it was. True when loaded.
bool qvxLoadModuleParams(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::string& path);

// The path with its extension replaced by the module's name.
std::string qvxModuleParamsPath(const std::string& chosen, const std::string& moduleName);

// Writes the module's blob to path (extension replaced) through a temporary
// file and a rename, so a failed write keeps the old file; a failure is
// reported with a message. True when written.
// The blob is read under engine's lock, so that no setter's swap comes
// between its parts; without an engine the caller keeps the module still.
bool qvxSaveModuleParams(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::string& chosen);
bool qvxSaveModuleParams(Xi_miscCoreAccess* module, const std::string& chosen);
