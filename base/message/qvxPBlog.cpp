#include "base/message/qvxPBlog.h"

#include "platform/qvxProcessor.h"
#include "base/core/qvxAppPaths.h"
#include "platform/qvxStoredFileOpen.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxLogLock.h"
#include "base/message/qvxPathReports.h"

#include <wx/filename.h>
#include <wx/longlong.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qvxPBlog* g_session = nullptr;   // the session log while it exists
bool g_created = false;          // a session log was made in this process

// Appends text to the page through the descriptor claimed for it: the
// path is never opened again, so a FIFO or a device put there meanwhile is
// never waited on. Nothing is buffered, so the page holds every row up to
// an abnormal end.
void appendToPage(int fd, const std::string& text)
{
    if (fd < 0)
        return;   // no page: the entry is lost; there is nobody to tell
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

std::string escapeTitle(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p;
        }
    }
    return out;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A page another running program of ours writes is held by that program's
// lock on it.
bool heldByAnother(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The page this process writes, claimed by a lock held while it lives: the
// path asked for, or while another running program of ours writes that one,
// "<name>-2.htm" to "<name>-9.htm". -1 when none could be claimed; path is
// then left as it was.
int claimPage(std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    for (int n = 1; n <= 9; ++n) {
        const std::string suffix = n == 1 ? std::string() : "-" + std::to_string(n);
        const std::string candidate =
            extension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
        const int fd = qvxOpenStoredFile(candidate, O_WRONLY | O_CREAT | O_APPEND);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            path = candidate;
            return fd;
        }
        const bool another = errno == EWOULDBLOCK;
        close(fd);
        if (!another)
            return -1;
    }
    return -1;
}

}  // namespace

qvxPBlog::qvxPBlog(const char* title, const std::string& path)
{
    qvxLockGuard lock(qvxLogLock());
    g_created = true;
    wxFileName name(wxString::FromUTF8(path));
    name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                   wxPATH_NORM_LONG);
    m_path = name.GetFullPath().utf8_string();
    if (!qvxLogIsOn()) {
        // The last session's page goes, unless a running program of ours
        // (a second CorvaneLive on this folder) is writing it.
        // Only a regular file is ours to delete: what else stands there
        // (a FIFO, a device) was put there by someone else.
        const int fd = qvxOpenStoredFile(m_path, O_WRONLY);
        const bool keep = fd >= 0 ? heldByAnother(fd) : errno == EINVAL || errno == ENXIO;
        if (fd >= 0)
            close(fd);
        if (!keep)
            unlink(m_path.c_str());
        return;
    }
    m_lockFd = claimPage(m_path);
    if (m_lockFd < 0)
        return;
    const int fd = dup(m_lockFd);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return;
    }
    wxLog::SetLogLevel(0xffffffff);

    int major = 0, minor = 0;
    const int osId = int(wxGetOsVersion(&major, &minor));
    std::string head;
    head += "<html>\n";
    head += "<head>\n";
    head += "<title>" + escapeTitle(title) + " session log</title>\n";
    head += "<style type=\"text/css\">";
    head += "td { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt }\n";
    head += "pre { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt }\n";
    head += ".small_white { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt; color: #ffffff }\n";
    head += ".small_black { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt; color: #000000 }\n";
    head += "</style>\n";
    head += "</head>\n";
    head += "<body>\n";
    head += format("Sizeof wxLongLong = %d<br>", int(sizeof(wxLongLong)));
    head += format("Sizeof wxLongLong_t = %d<br>", int(sizeof(wxLongLong_t)));
    head += format("wxLongLongFmtSpec in = %s<br>", wxLongLongFmtSpec);
    head += format("Sizeof long = %d<br>", int(sizeof(long)));
    head += format("_INTEGRAL_MAX_BITS = %d<br>", int(sizeof(long long) * 8));
    head += format("Sizeof wxChar = %d<br>", int(sizeof(wxChar)));
    head += format("Sizeof wchar_t = %d<br>", int(sizeof(wchar_t)));
    head += "Architecture is Little Endian.<br>";
    head += format("Os is: %s<br>", escapeTitle(wxGetOsDescription().utf8_string().c_str()).c_str());
    head += format("Platform is: #%d (%x.%x)<br>", osId, unsigned(major), unsigned(minor));
    head += wxString(wxVERSION_STRING).utf8_string();
    head += "<br>";
    head += std::string("Processor: ") + qvxProcessorClassName();
    head += "<br>";
    head += "<br>";
    head += "<table border=\"1\" style=\"border-collapse: collapse\" cellpadding=\"0\" cellspacing=\"0\" "
            "bordercolor=\"#111111\" width=\"1150\">";
    head += "<tr><td>";
    fwrite(head.data(), 1, head.size(), f);
    fclose(f);
    wxLog::SetVerbose(true);
}

qvxPBlog::~qvxPBlog()
{
    qvxLockGuard lock(qvxLogLock());
    if (qvxLogIsOn() && g_session == this)
        appendToPage(m_lockFd, "</td></tr></table>"
                             "<br>The log file was closed properly because this very line was written in the "
                             "destructor.<br><br>"
                             "</body>\n"
                             "</html>\n");
    if (g_session == this) {
        g_session = nullptr;
        qvxLogDetail::g_on = false;
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}

void qvxPBlog::writeRow(const std::string& row)
{
    qvxLockGuard lock(qvxLogLock());
    std::string text = row;
    const std::string placeholder = "THIS_OF_PBLOG";
    const std::string me = format("PBLog this: 0x%08x", unsigned(reinterpret_cast<uintptr_t>(this)));
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + me.size()))
        text.replace(at, placeholder.size(), me);
    appendToPage(m_lockFd, text);
}

void qvxPBlog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    qvxLockGuard lock(qvxLogLock());
    std::string text = msg.utf8_string();
    if (text.size() > size_t(QVX_LOG_MAX_MESSAGE)) {
        size_t cut = QVX_LOG_MAX_MESSAGE;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
            --cut;   // never split a character
        text.resize(cut);
    }
    // The log library's entries share one place: they are limited as ours are.
    static const char kUnknown[] = "Unknown";
    if (!qvxLogPlaceMayWrite(kUnknown, 0, uint32_t(level)))
        return;
    std::string row = qvxLogHtmlRow(kUnknown, 0, uint32_t(level), text.c_str());
    if (!row.empty())
        writeRow(row);
}

void qvxPBlogWriteRow(uint32_t level, const std::string& row)
{
    qvxLockGuard lock(qvxLogLock());
    if (g_session && level <= wxLog::GetLogLevel())
        g_session->writeRow(row);
}

bool qvxPBlogCreated()
{
    qvxLockGuard lock(qvxLogLock());
    return g_created;
}

bool qvxStartSessionLog(const char* title)
{
    qvxLockGuard lock(qvxLogLock());
    if (g_created)
        return qvxLogIsOn();
    const std::string path = qvxReportedDataFilePath("Session.htm");
    if (path.empty())
        return false;
    wxLog::EnableLogging(true);
    qvxLogDetail::g_on = true;
    auto* log = new qvxPBlog(title, path);
    g_session = log;
    delete wxLog::SetActiveTarget(log);
    if (!log->writing()) {
        // Nothing stands in for the page: logging stays off and the program
        // goes on as without the option.
        qvxLogDetail::g_on = false;
        fprintf(stderr, "The session log %s cannot be written (not a regular file, or no permission); logging is off.\n",
                log->path().c_str());
        return false;
    }
    for (const char* mask : {"messages", "focus", "activation", "qvxMacTLW", "qvxMacTlwHook"})
        wxLog::AddTraceMask(mask);
    wxLog::SetVerbose(true);
    return true;
}

void qvxDisableLogging()
{
    qvxLockGuard lock(qvxLogLock());
    wxLog::EnableLogging(false);
    qvxLogDetail::g_on = false;
}

void qvxStopSessionLog()
{
    qvxLockGuard lock(qvxLogLock());
    if (!g_session)
        return;
    qvxLogFlushRepeats();
    wxLog* active = wxLog::SetActiveTarget(nullptr);
    if (active != g_session)
        wxLog::SetActiveTarget(active);   // someone else's target stays
    delete g_session;
}
