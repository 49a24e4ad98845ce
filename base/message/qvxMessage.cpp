/*
 * Shows a message through an installed presenter and returns the button chosen, or prints it to
 * stderr and picks a default answer when no presenter is set. The presenter also learns whether
 * the calling thread may wait, from a per-thread depth that the no-wait zones raise and lower.
 * Caption, open count and allergic window are shared between threads under one lock, which
 * qvxMessage releases before it calls the presenter. Text and answer go to the log as well.
 */
#include "base/message/qvxMessage.h"

#include "base/core/qvxLifelong.h"
#include "platform/qvxThread.h"
#include "base/message/qvxLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The message lock guards the open count, the allergic window and the caption.
qvxRecursiveLock& messageLock()
{
    static qvxLifelong<qvxRecursiveLock> lock;
    return lock.get();
}

std::atomic<qvxMessagePresenter> g_presenter{nullptr};
int32_t g_openCount = 0;
wxWindow* g_allergicWindow = nullptr;
// In static storage, so a late box still has one and an unloaded library
// leaves none behind. A product name fits many times over.
char g_caption[256] = "No Title";
// Per thread, so a zone on one thread leaves waiting allowed on the others; a depth rather than a
// flag lets zones nest.
thread_local int t_noWaitDepth = 0;

}  // namespace

void qvxMessageSetPresenter(qvxMessagePresenter presenter)
{
    g_presenter = presenter;
}

// The order decides when several buttons are offered: the refusing ones come first, so YES with NO
// answers NO, and OK with CANCEL answers CANCEL.
int32_t qvxMessageDefaultAnswer(int32_t flags)
{
    if (flags & QVX_MSG_NO)
        return QVX_MSG_NO;
    if (flags & QVX_MSG_CANCEL)
        return QVX_MSG_CANCEL;
    if (flags & QVX_MSG_OK)
        return QVX_MSG_OK;
    if (flags & QVX_MSG_YES)
        return QVX_MSG_YES;
    return QVX_MSG_NONE;
}

void qvxMessageSetCaption(const char* text)
{
    qvxLockGuard lock(messageLock());
    std::snprintf(g_caption, sizeof g_caption, "%s", text ? text : "");
}

const char* qvxMessageCaption()
{
    qvxLockGuard lock(messageLock());
    return g_caption;
}

bool qvxMessageIsShowing()
{
    qvxLockGuard lock(messageLock());
    return g_openCount > 0;
}

void qvxMessageSetAllergicWindow(wxWindow* window)
{
    qvxLockGuard lock(messageLock());
    g_allergicWindow = window;
}

qvxMessageShowing::qvxMessageShowing()
{
    qvxLockGuard lock(messageLock());
    ++g_openCount;
}

qvxMessageShowing::~qvxMessageShowing()
{
    qvxLockGuard lock(messageLock());
    --g_openCount;
}

qvxMessageNoWaitZone::qvxMessageNoWaitZone()
{
    qvxMessageEnterNoWait();
}

qvxMessageNoWaitZone::~qvxMessageNoWaitZone()
{
    qvxMessageLeaveNoWait();
}

void qvxMessageEnterNoWait()
{
    ++t_noWaitDepth;
}

void qvxMessageLeaveNoWait()
{
    --t_noWaitDepth;
}

bool qvxMessageMayWait()
{
    return t_noWaitDepth == 0;
}

int32_t qvxMessage(int32_t flags, const char* format, ...)
{
    QVX_SCOPE("qvxMessage");
    char text[1024] = {};
    if (format) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    text[sizeof text - 1] = 0;

    if (!(flags & (QVX_MSG_ICON_EXCLAMATION | QVX_MSG_ICON_ERROR | QVX_MSG_ICON_QUESTION)))
        flags |= QVX_MSG_ICON_INFORMATION;
    QVX_LOG(QVX_LOG_STATUS, "\"%s\"", text);

    int32_t answer = QVX_MSG_NONE;
    try {
        // Counts the message as open until the try block is left, also when the presenter throws.
        const qvxMessageShowing showing;
        std::string boxCaption;
        wxWindow* allergic = nullptr;
        {
            qvxLockGuard lock(messageLock());
            allergic = g_allergicWindow;
            // Taken and cleared under one lock, so the window serves a single message and must be
            // set again for a later one.
            g_allergicWindow = nullptr;
            boxCaption = g_caption;
        }

        qvxMessagePresenter presenter = g_presenter.load();
        if (presenter) {
            answer = presenter(flags, text, boxCaption.c_str(), qvxMessageMayWait(), allergic);
        } else {
            if (allergic)
                QVX_LOG(QVX_LOG_STATUS, "Allergic window not found. Already removed?");
            fprintf(stderr, "%s: %s\n", boxCaption.c_str(), text);
            answer = qvxMessageDefaultAnswer(flags);
        }
    } catch (...) {
        QVX_LOG(QVX_LOG_ERROR, "Exception! Format specifier was: %s", format ? format : "");
        // An exception ends here and becomes an answer of its own, distinct from the buttons
        // handled below.
        return QVX_MSG_EXCEPTION;
    }

    switch (answer) {
    case QVX_MSG_OK: QVX_LOG(QVX_LOG_STATUS, "(User clicks OK)"); return QVX_MSG_OK;
    case QVX_MSG_CANCEL: QVX_LOG(QVX_LOG_STATUS, "(User clicks CANCEL)"); return QVX_MSG_CANCEL;
    case QVX_MSG_YES: QVX_LOG(QVX_LOG_STATUS, "(User clicks YES)"); return QVX_MSG_YES;
    case QVX_MSG_NO: QVX_LOG(QVX_LOG_STATUS, "(User clicks NO)"); return QVX_MSG_NO;
    // Also reached without a presenter when the flags name no button, since the default answer is
    // then NONE.
    default: QVX_LOG(QVX_LOG_ERROR, "(Return zero. Not possible)"); return QVX_MSG_NONE;
    }
}
