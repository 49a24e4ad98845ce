// The process-wide log. qvxLog records a printf-formatted message with the
// caller's file and line, a level, the time, the thread and the thread's
// scope depth; while the session log is on, each entry becomes one row of
// the HTML page "/Session.htm" in the data folder (qvxPBlog.h).
//
// Logging is off until the engine switches the session log on
// (qvxStartSessionLog). While it is off, QVX_LOG costs one branch on an
// atomic flag and formats nothing; scope traces still count depths.
// Logging belongs on no per-sample or per-block path. Logging, scope traces
// included, leaves errno as it found it, so a failure may be logged before
// its reason is told from errno.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Levels of our own; the log library's levels 1 to 7 (error ... trace) are
// told apart by value.
constexpr uint32_t QVX_LOG_NOSOUND = 0x10000001;    // formats, writes no row
constexpr uint32_t QVX_LOG_VERBOSE = 0x10000002;    // scope traces, routine detail
constexpr uint32_t QVX_LOG_INFO = 0x10000004;
constexpr uint32_t QVX_LOG_STATUS = 0x10000008;     // user events, state changes, message boxes
constexpr uint32_t QVX_LOG_WARNING = 0x10000010;
constexpr uint32_t QVX_LOG_ERROR = 0x10000020;
constexpr uint32_t QVX_LOG_BUG = 0x10000040;        // broken invariants
constexpr uint32_t QVX_LOG_TEXTDUMP = 0x10010001;   // bulk data, overload notices
constexpr uint32_t QVX_LOG_IMPLEMENT = 0x10010002;

// The longest message text an entry keeps (characters beyond are cut).
constexpr int QVX_LOG_MAX_MESSAGE = 4095;

namespace qvxLogDetail {
extern std::atomic<bool> g_on;   // set while the session log is on
}

// Whether entries are written now.
inline bool qvxLogIsOn()
{
    return qvxLogDetail::g_on.load(std::memory_order_relaxed);
}

void qvxLog(const char* file, int line, uint32_t level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A row identical to the one before it (level, place and text) is counted
// instead of written; the count is written as "Last message repeated N
// times" before the next different row, and when the session log stops.
// Each place of the code writes a burst of 200 rows and then one row every
// two seconds; the rows held back are counted, and the count written as
// "N more rows from this place were not written" before that place's next
// row, and when the session log stops. This also writes those counts.
void qvxLogFlushRepeats();

// Whether a row of the place (its file name's address and line) may be
// written now, after the count of its rows held back; false counts the row
// as held back. qvxLog asks it of every row; rows that reach the page past
// qvxLog (the log library's own) ask it themselves. Never waits while the
// place's share is spent.
bool qvxLogPlaceMayWrite(const char* file, int line, uint32_t level);

#define QVX_LOG(level, ...)                                   \
    do {                                                      \
        if (qvxLogIsOn())                                     \
            qvxLog(__FILE__, __LINE__, (level), __VA_ARGS__); \
    } while (0)

// Logs "-> Entering scope \"name\"" when made and "<- Leaving scope \"name\""
// when destroyed, one scope level deeper than the scope around it.
class qvxScopeTrace {
public:
    qvxScopeTrace(const char* file, int line, const char* name);
    ~qvxScopeTrace();
    qvxScopeTrace(const qvxScopeTrace&) = delete;
    qvxScopeTrace& operator=(const qvxScopeTrace&) = delete;

private:
    const char* m_name;   // qualified operation name; may be null
    const char* m_file;   // source file of the operation
    int32_t m_line;       // its line
    int32_t m_slot;       // the thread's slot, -1 when it has none
};

#define QVX_SCOPE_CONCAT2(a, b) a##b
#define QVX_SCOPE_CONCAT(a, b) QVX_SCOPE_CONCAT2(a, b)
#define QVX_SCOPE(name) qvxScopeTrace QVX_SCOPE_CONCAT(qvxScope_, __LINE__)(__FILE__, __LINE__, (name))

// Thread slots: 8 process-wide; a thread claims the first free one when it
// first logs or opens a scope and keeps it. The ninth thread gets -1.
int32_t qvxLogThreadSlot();
// Adds delta to the slot's depth and returns the new depth; slot -1 gives 0.
int32_t qvxLogScopeDepth(int32_t slot, int32_t delta);
void qvxLogInitThreadSlots();

// The HTML row of one entry of the calling thread: one small table of four
// cells (time, level label, scope depth and thread slot, message). Flips the
// row alternation also for a level that makes no row, which gives an empty
// text. The message and file name are HTML-escaped here.
std::string qvxLogHtmlRow(const char* file, int line, uint32_t level, const char* message);

// Switches the session log on: "Session.htm" in the data folder, page title
// "<title> session log"; deletes the previous session's file. Does nothing
// when a session log was created before in this process. False when there is
// no data folder (nothing is written then) or the log could not start.
bool qvxStartSessionLog(const char* title);
// Switches logging off (the engine's choice when neither option nor user
// asked for a log). Scope traces still count depths.
void qvxDisableLogging();
// Closes the session log now, writing its closing lines (also done by the log
// library when it deletes its active target at program end).
void qvxStopSessionLog();
// Whether a session log was created in this process.
bool qvxPBlogCreated();

// Whether the user holds Shift now. The GUI layer installs the probe (core has
// no display); until then Shift is never held.
using qvxShiftKeyProbe = bool (*)();
void qvxSetShiftKeyProbe(qvxShiftKeyProbe probe);
bool qvxShiftKeyHeld();
