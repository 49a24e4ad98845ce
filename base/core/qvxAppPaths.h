// The application's folders: the module folder (of the running program, or
// of the plug-in library), the installation folder from the registry value
// "InstallationDir", and the data folder derived from it. The engine factory
// settles them once at start-up, before any other thread reads them:
//   qvxInitModulePaths(); qvxSettleInstallationDir("Corvane Trion", "Tolvik Electronics");
//   qvxGetDataPath("");
// They are empty until then. Installation and data folder are one folder,
// and it is where options, banks, logs and performance figures are written.
#pragma once

#include <string>

// Removes the last path component ('\' or '/' separated) and its separator,
// in place: "C:\a\b.exe" becomes "C:\a", "b.exe" becomes "".
void qvxStripFileName(std::string& path);

// Settles and returns the module folder (no trailing separator).
std::string qvxInitModulePaths();

// Reads "InstallationDir" under "SOFTWARE\<maker>\<product>" (qvxRegistry)
// into named and settles the installation folder to it. False, and the folder
// empty, when the value is missing or names no existing folder; telling the
// user is the caller's (qvxGetInstallationDir does).
bool qvxSettleInstallationDir(const char* product, const char* maker, std::string& named);

// A path in the installation folder: relative is appended after one '/'
// (or as it is when it begins with '\' or '/'); one trailing separator is
// removed. Settles the data folder to the result. Empty, and the data folder
// unchanged, when there is no installation folder.
std::string qvxGetDataPath(const std::string& relative);

std::string qvxModuleFolder();
std::string qvxInstallationFolder();
std::string qvxDataFolder();
// The registry key qvxGetInstallationDir read last.
std::string qvxRegistryKey();

// The path of a file in the data folder ("options.ini", "Session.htm" ...).
// With no data folder it is empty: such files are neither read nor written and
// never put at the filesystem root (qvxReportedDataFilePath also says so once).
std::string qvxDataFilePath(const std::string& name);
