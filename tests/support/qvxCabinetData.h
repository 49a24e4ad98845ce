// The cabinet tests' data folder and log: the module harness's folder with the
// shipped impulses and speaker files copied in, and the session log started
// there so a test can read the lines it caused.
//
//   qvxCabinetData::settle();                 // after the first Bench is made
//   size_t mark = qvxCabinetData::logSize();
//   ...                                        // something that logs
//   std::string rows = qvxCabinetData::logSince(mark);
#pragma once

#include <filesystem>
#include <string>

#include "base/message/qvxLog.h"
#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxTestSupport.h"

namespace qvxCabinetData {

inline const std::string& folder()
{
    static const std::string path = [] {
        const std::string d = qvxModuleHarness::dataFolder();
        for (const char* sub : {"impulses", "speakers"}) {
            std::filesystem::remove_all(d + "/" + sub);
            std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/" + sub, d + "/" + sub,
                                  std::filesystem::copy_options::recursive);
        }
        qvxStartSessionLog("cabinets");
        return d;
    }();
    return path;
}
inline void settle() { (void)folder(); }

inline std::string logPage() { return folder() + "/Session.htm"; }
inline size_t logSize() { return qvxTest::readFile(logPage()).size(); }
inline std::string logSince(size_t mark)
{
    const std::string all = qvxTest::readFile(logPage());
    return mark < all.size() ? all.substr(mark) : std::string();
}

}  // namespace qvxCabinetData
