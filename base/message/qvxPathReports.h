// What the user is told when a path of the lower layers fails: those answer
// status, and these put the failure into words (message box and log).
#pragma once

#include <string>

// Tells the user (message box, OK with error icon) why path cannot be opened
// for reading: a folder, a missing file, no read permission, or another
// reason.
void qvxReportFileOpenFailure(const std::string& path);

// qvxSettleInstallationDir, and when it finds no folder the user is told
// "Could not find directory ..." with what the registry named. Answers the
// installation folder, empty when there is none.
std::string qvxGetInstallationDir(const char* product, const char* maker);

// qvxDataFilePath; when there is no data folder the first such call of the
// process logs it and writes it to standard error.
std::string qvxReportedDataFilePath(const std::string& name);
