/*
 * Answers whether a help target can be used and, when it cannot, writes a warning to the log and
 * shows an error box. The two checks return true silently, and their false tells the caller that
 * the user has already been informed.
 */
#include "CorvaneTrionGui/main/qvxUserGuide.h"

#include <wx/filename.h>

#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

bool qvxUserGuideIsThere(const wxString& path)
{
    // An empty path fails without a look at the disk and gets its own wording below. A folder of
    // that name does not count as a file.
    if (!path.empty() && wxFileName::FileExists(path))
        return true;
    // Kept in a local string because the log and the message both need a char pointer that stays
    // valid through the call.
    const std::string where(path.utf8_str());
    QVX_LOG(QVX_LOG_WARNING, "No user guide at %s", where.c_str());
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "The user guide is missing:\n%s\n\nInstall the program again to get it.",
               where.empty() ? "(no installation folder is known)" : where.c_str());
    return false;
}

void qvxTellNoGuideReader(const wxString& path)
{
    const std::string where(path.utf8_str());
    QVX_LOG(QVX_LOG_WARNING, "No program opens %s", where.c_str());
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "Could not open the help file:\n%s\n\nNo program on this system opens PDF files. Install a PDF "
               "reader, or open the file above with one you have.",
               where.c_str());
}

bool qvxWebSiteIsSet(const std::string& address)
{
    // Only emptiness is tested; whether the text is a well-formed address is not checked here.
    if (!address.empty())
        return true;
    QVX_LOG(QVX_LOG_WARNING, "No web site address set");
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "No web site address is set:\nthe option \"website\" in options.ini is empty.");
    return false;
}
