/*
 * Turns the stored options, or failing them a Shift-key prompt, into one call that starts or
 * disables the session log.
 */
#include "engine/core/qvxSetupLogging.h"

#include "base/core/qvxAppPaths.h"
#include "storage/programs/qvxOptions.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

void setupLogging()
{
    if (qvxPBlogCreated())
        return;
    const bool log = qvxOptions::getOptionBool("log", false);
    const bool once = qvxOptions::getOptionBool("log once", false);
    // Cleared as soon as it is read, so one request covers a single run.
    if (once)
        qvxOptions::setOptionBool("log once", false);
    bool on = log || once;
    // With either option set, Shift is not looked at and no prompt appears.
    if (!on && qvxShiftKeyHeld())
        on = qvxMessage(QVX_MSG_YES | QVX_MSG_NO,
                        "Press YES to turn logging ON.\nThe following log file will be created:\n\n%s/Session.htm",
                        qvxDataFolder().c_str()) == QVX_MSG_YES;
    if (on)
        qvxStartSessionLog("doZiderev");
    else
        qvxDisableLogging();
}
