/*
 * Turns path failures into words for the user. A failed open is examined afresh to find its
 * reason, and a missing installation folder is named; both go through qvxMessage. A missing data
 * folder goes to the log and standard error instead. The two lookups still answer an empty string,
 * which the caller has to handle.
 */
#include "base/message/qvxPathReports.h"

#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

void qvxReportFileOpenFailure(const std::string& path)
{
    const char* p = path.c_str();
    struct stat st;
    // A directory would pass the existence test below and could pass the read test, so it is ruled
    // out first.
    if (stat(p, &st) == 0 && S_ISDIR(st.st_mode)) {
        // 516 is 0x204: QVX_MSG_ICON_ERROR (0x200) with QVX_MSG_OK (0x4).
        qvxMessage(516, "Tried to open file %s\nbut it is really a directory.", p);
        return;
    }
    if (stat(p, &st) != 0) {
        qvxMessage(516, "The file %s\ndoes not seem to exist.", p);
        return;
    }
    if (access(p, R_OK) != 0) {
        qvxMessage(516, "You do not have read permission to the file\n%s", p);
        return;
    }
    if (!qvxFile(path, qvxFile::modeRead).IsOpened()) {
        qvxMessage(516, "The file %s\ncan't be opened. Please check the file permissions.", p);
        return;
    }
    qvxMessage(516, "Unknown error opening file %s", p);
}

std::string qvxGetInstallationDir(const char* product, const char* maker)
{
    std::string named;
    if (qvxSettleInstallationDir(product, maker, named))
        return named;
    qvxMessage(516, "Could not find directory \"%s\"\n%s may not be installed properly.", named.c_str(),
               product ? product : "");
    return std::string();
}

std::string qvxReportedDataFilePath(const std::string& name)
{
    std::string path = qvxDataFilePath(name);
    static std::atomic<bool> reported{false};
    // The exchange runs only for an empty path, so successful calls leave the one report unspent;
    // of several threads failing together, one sees false and reports.
    if (path.empty() && !reported.exchange(true)) {
        QVX_LOG(QVX_LOG_ERROR, "No data folder: \"%s\" and the other files of the data folder are neither read nor written.",
                name.c_str());
        fprintf(stderr, "%s: no data folder; \"%s\" and the other files of the data folder are neither read nor written.\n",
                qvxMessageCaption(), name.c_str());
    }
    return path;
}
