#include "base/message/qvxLog.h"

#include "platform/qvxThread.h"
#include "base/message/qvxLogLock.h"
#include "base/message/qvxPBlog.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qvxLogDetail {
std::atomic<bool> g_on{false};
}

namespace {

constexpr int kSlots = 8;
constexpr uint32_t kNoSlotColour = 0xdeffde;

struct ThreadSlot {
    std::atomic<uint32_t> threadId{0};
    std::atomic<int32_t> depth{-1};   // -1: free
    uint32_t colour = 0;
};

ThreadSlot g_slots[kSlots];
bool g_slotsInitialised = false;
thread_local int32_t t_slot = -2;   // -2: not looked up yet; slots are never released

bool g_alternate = true;                      // which of two message-cell colours comes next
char g_message[QVX_LOG_MAX_MESSAGE + 1];      // message text of the entry being written
std::atomic<qvxShiftKeyProbe> g_shiftProbe{nullptr};

const char kUnformattable[] =
    "This is not a log message -- You see this message because 'wxVsnprintf' failed.";

// Puts errno back as it was when made. Callers log a failure before they
// tell the player its reason from errno; the log's own file calls must not
// change it on the way.
class ErrnoKept {
public:
    ErrnoKept() : m_errno(errno) {}
    ~ErrnoKept() { errno = m_errno; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int m_errno;   // errno at construction
};

// The last row written, so that its repeats are counted rather than
// written: a host asking the same thing many times a second would grow the
// page by megabytes. The count is written as a row of its own when another
// row comes or the log stops.
struct LastRow {
    bool held = false;      // a row was written since the last flush
    uint32_t level = 0;
    std::string file;
    int line = 0;
    std::string message;
    int64_t repeats = 0;    // identical rows not written since
};
LastRow g_last;

// Writes the count of the last row's repeats, when there were any; log lock held.
void writeRepeats()
{
    if (g_last.repeats == 0)
        return;
    char text[96];
    snprintf(text, sizeof text, "Last message repeated %lld time%s", static_cast<long long>(g_last.repeats),
             g_last.repeats == 1 ? "" : "s");
    g_last.repeats = 0;
    const std::string row = qvxLogHtmlRow(g_last.file.c_str(), g_last.line, g_last.level, text);
    if (!row.empty())
        qvxPBlogWriteRow(g_last.level, row);
}

// Rows from one place of the code past what a program's own work writes: a
// host that calls for each parameter in turn, many times a second, writes
// rows that differ only by their numbers, which the repeat count above does
// not catch. Each place may write a burst of rows (a start, a scan) and then
// one row every two seconds; the rest are counted and said in one row when
// that place next writes, or when the log stops. Whether a place may write
// is decided without the log lock and before anything is formatted, so a
// host call held back costs a clock read and a few atomic operations, and
// never waits for another thread's row. Identical rows in a row are folded
// by the repeat count and cost no share.
//
// Every place is limited: places are found in a table by their file name's
// address and line, and the places that find no slot of their own (a table
// full of others) share one more allowance.
constexpr int64_t kBurstRows = 200;
constexpr int64_t kRowIntervalUs = 2000000;
constexpr int kPlaceBits = 10;
constexpr int kPlaces = 1 << kPlaceBits;
constexpr int kProbes = 32;
struct PlaceRate {
    std::atomic<uint64_t> key{0};       // placeKey of the place; 0: a free slot
    std::atomic<int64_t> due{0};        // when its allowance is spent up to (steady clock, us)
    std::atomic<int64_t> held{0};       // rows held back since it last wrote
    std::atomic<uint32_t> level{0};     // the level of the last row held back
};
PlaceRate g_places[kPlaces];
PlaceRate g_otherPlaces;   // shared by the places that find no slot
const char kOtherPlaces[] = "(places beyond the log's table)";

int64_t nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A file name's address (user-space addresses fit 48 bits) and the line
// below it: one word, so that a slot is claimed by one exchange.
uint64_t placeKey(const char* file, int line)
{
    return (uint64_t(reinterpret_cast<uintptr_t>(file)) << 16) | (uint64_t(line) & 0xffffu);
}
const char* placeFile(uint64_t key)
{
    return reinterpret_cast<const char*>(uintptr_t(key >> 16));
}
int placeLine(uint64_t key)
{
    return int(key & 0xffffu);
}

PlaceRate& placeOf(const char* file, int line)
{
    const uint64_t key = placeKey(file, line);
    const size_t start = size_t((key * 0x9e3779b97f4a7c15ull) >> (64 - kPlaceBits));
    for (size_t k = 0; k < size_t(kProbes); ++k) {
        PlaceRate& p = g_places[(start + k) & size_t(kPlaces - 1)];
        uint64_t have = p.key.load(std::memory_order_acquire);
        if (have == 0 && p.key.compare_exchange_strong(have, key, std::memory_order_acq_rel))
            return p;
        if (have == key)
            return p;
    }
    return g_otherPlaces;
}

// Whether the place has a row left of its allowance now (generic cell rate:
// due runs ahead of the clock by one interval per row written, and a place
// may run up to a burst ahead).
bool placeHasRow(const PlaceRate& p, int64_t now)
{
    return p.due.load(std::memory_order_relaxed) - now <= (kBurstRows - 1) * kRowIntervalUs;
}

void chargeRow(PlaceRate& p, int64_t now)
{
    int64_t due = p.due.load(std::memory_order_relaxed);
    while (!p.due.compare_exchange_weak(due, std::max(due, now) + kRowIntervalUs, std::memory_order_relaxed)) {
    }
}

void holdRow(PlaceRate& p, uint32_t level)
{
    p.level.store(level, std::memory_order_relaxed);
    p.held.fetch_add(1, std::memory_order_relaxed);
}

void writeHeldRows(PlaceRate& p, const char* file, int line);

struct LevelLook {
    const char* label;
    uint32_t rowColour;
    bool white;   // label cells in small white text
    bool row;     // makes a row at all
};

LevelLook lookLevel(uint32_t level)
{
    switch (level) {
    case QVX_LOG_NOSOUND: return {"Nosound", 0xffffff, false, false};
    case QVX_LOG_VERBOSE: return {"verbose", 0xffffff, false, true};
    case QVX_LOG_INFO: return {"Info", 0xfafffa, false, true};
    case QVX_LOG_STATUS: return {"Status", 0xeeeeff, false, true};
    case QVX_LOG_WARNING: return {"Warning", 0xffeeee, false, true};
    case QVX_LOG_ERROR: return {"Error", 0xffaaaa, false, true};
    case QVX_LOG_BUG: return {"BUG", 0xaa1111, true, true};
    case QVX_LOG_TEXTDUMP: return {"Text dump", 0x0055aa, true, true};
    case QVX_LOG_IMPLEMENT: return {"IMPLEMENT!", 0xaa1111, true, true};
    case 1: return {"wxError", 0xaa7777, true, true};
    case 2: return {"wxWarning", 0xaa7777, true, true};
    case 3: return {"wxMessage", 0xaa7777, true, true};
    case 4: return {"wxStatus", 0xaa7777, true, true};
    case 5: return {"wxInfo", 0xaa7777, true, true};
    case 6: return {"wxDebug", 0x555555, true, true};
    case 7: return {"wxTrace", 0xaa7777, true, true};
    default: return {"Eh?", 0xffffff, false, true};
    }
}

// Text from files and hosts ends up in the page: it must not become markup.
// '<' and '&' are enough inside an element; an attribute also needs '"'.
// '>' stays, so "-> Entering scope" reads as it is written.
std::string escapeHtml(const char* text, bool attribute)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '&')
            out += "&amp;";
        else if (*p == '<')
            out += "&lt;";
        else if (*p == '"' && attribute)
            out += "&quot;";
        else
            out += *p;
    }
    return out;
}

const char* baseName(const char* path)
{
    const char* base = path ? path : "";
    for (const char* p = base; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

std::string appendf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string appendf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n) + 1);
        vsnprintf(out.data(), out.size(), format, ap2);
        out.resize(size_t(n));
    }
    va_end(ap2);
    return out;
}

// Slot j's colour: pale, each channel 150..249, from the C library's
// generator seeded with j (the reentrant one, so the engine's rand() noise
// is left alone).
uint32_t slotColour(int j)
{
    if (j == 0)
        return 0xffffffff;
    unsigned seed = unsigned(j);
    uint32_t r = 150 + uint32_t(rand_r(&seed) % 100);
    uint32_t g = 150 + uint32_t(rand_r(&seed) % 100);
    uint32_t b = 150 + uint32_t(rand_r(&seed) % 100);
    return (r << 16) | (g << 8) | b;
}

}  // namespace

void qvxLogInitThreadSlots()
{
    qvxLockGuard lock(qvxLogLock());
    if (g_slotsInitialised)
        return;
    for (ThreadSlot& s : g_slots) {
        s.threadId = 0;
        s.depth = -1;
    }
    g_slotsInitialised = true;
}

int32_t qvxLogThreadSlot()
{
    if (t_slot != -2)
        return t_slot;
    qvxLogInitThreadSlots();
    const uint32_t id = qvxCurrentThreadId();
    qvxLockGuard lock(qvxLogLock());
    for (int j = 0; j < kSlots; ++j)
        if (g_slots[j].depth != -1 && g_slots[j].threadId == id)
            return t_slot = j;
    for (int j = 0; j < kSlots; ++j)
        if (g_slots[j].depth == -1) {
            g_slots[j].threadId = id;
            g_slots[j].colour = slotColour(j);
            g_slots[j].depth = 0;
            return t_slot = j;
        }
    return t_slot = -1;
}

int32_t qvxLogScopeDepth(int32_t slot, int32_t delta)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    // Only the owning thread changes its depth: a plain load and store does,
    // without the locked instruction of fetch_add.
    std::atomic<int32_t>& depth = g_slots[slot].depth;
    const int32_t now = depth.load(std::memory_order_relaxed) + delta;
    depth.store(now, std::memory_order_relaxed);
    return now;
}

std::string qvxLogHtmlRow(const char* file, int line, uint32_t level, const char* message)
{
    qvxLockGuard lock(qvxLogLock());
    const int32_t slot = qvxLogThreadSlot();
    const bool haveSlot = slot >= 0;
    const int32_t depth = haveSlot ? g_slots[slot].depth.load(std::memory_order_relaxed) : 0;
    const uint32_t colour = haveSlot ? g_slots[slot].colour : kNoSlotColour;
    const uint32_t threadId = haveSlot ? g_slots[slot].threadId.load() : qvxCurrentThreadId();
    const bool shift = qvxShiftKeyHeld();
    const LevelLook look = lookLevel(level);

    if (level == QVX_LOG_TEXTDUMP)
        g_alternate = true;
    const uint32_t cellColour = g_alternate ? (shift ? 0xffff88 : 0xffffff) : (shift ? 0xeeee88 : 0xeeeeee);
    g_alternate = !g_alternate;
    if (!look.row)
        return std::string();

    time_t now = time(nullptr);
    char when[32] = "";
    ctime_r(&now, when);
    if (size_t n = strlen(when); n > 0 && when[n - 1] == '\n')
        when[n - 1] = 0;
    const char* style = look.white ? " class=\"small_white\"" : "";

    return appendf("<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width = \"100%%\" "
                   "bordercolor=\"#ffffff\" bgcolor = \"#%06x\"><tr>\n"
                   "<td width=\"160\" %s>%s</td><td width=\"70\" %s>%s</td><td width=\"%d\" "
                   "bgcolor=\"#%6x\">%d</td><td bgcolor=\"#%6x\"><a title=\"%s (Line %d) {%d} Thrd: "
                   "0x%08x THIS_OF_PBLOG\">%s</a></td>\n</tr></table>\n\n",
                   look.rowColour, style, when, style, look.label, depth * 20 + 1, colour, slot,
                   cellColour, escapeHtml(baseName(file), true).c_str(), line, depth, threadId,
                   escapeHtml(message, false).c_str());
}

namespace {

// The count of a place's rows held back, as a row of that place (the
// shared allowance's count as a row of the place that writes next); log
// lock held.
void writeHeldRows(PlaceRate& p, const char* file, int line)
{
    const int64_t held = p.held.exchange(0, std::memory_order_relaxed);
    if (held <= 0)
        return;
    char text[160];
    snprintf(text, sizeof text, "%lld more rows from %s were not written", static_cast<long long>(held),
             &p == &g_otherPlaces ? kOtherPlaces : "this place");
    const uint32_t level = p.level.load(std::memory_order_relaxed);
    const std::string row = qvxLogHtmlRow(file, line, level, text);
    if (!row.empty())
        qvxPBlogWriteRow(level, row);
}

}  // namespace

void qvxLog(const char* file, int line, uint32_t level, const char* format, ...)
{
    if (!qvxLogIsOn())
        return;
    const ErrnoKept kept;
    PlaceRate& place = placeOf(file ? file : "", line);
    const int64_t now = nowMicroseconds();
    if (!placeHasRow(place, now)) {
        holdRow(place, level);
        return;
    }
    qvxLockGuard lock(qvxLogLock());
    g_message[0] = 0;
    int n = 0;
    if (format) {
        va_list ap;
        va_start(ap, format);
        n = vsnprintf(g_message, sizeof g_message, format, ap);
        va_end(ap);
    }
    g_message[QVX_LOG_MAX_MESSAGE] = 0;
    if (n < 0 && g_message[0] == 0) {
        snprintf(g_message, sizeof g_message, "%s", kUnformattable);
        level = QVX_LOG_ERROR;
    }
    const char* fileName = file ? file : "";
    if (g_last.held && g_last.level == level && g_last.line == line && g_last.file == fileName &&
        g_last.message == g_message) {
        ++g_last.repeats;
        return;
    }
    writeRepeats();
    chargeRow(place, now);
    writeHeldRows(place, file, line);
    std::string row = qvxLogHtmlRow(file, line, level, g_message);
    if (row.empty())
        return;
    qvxPBlogWriteRow(level, row);
    g_last.held = true;
    g_last.level = level;
    g_last.file = fileName;
    g_last.line = line;
    g_last.message = g_message;
}

bool qvxLogPlaceMayWrite(const char* file, int line, uint32_t level)
{
    const ErrnoKept kept;
    PlaceRate& place = placeOf(file ? file : "", line);
    const int64_t now = nowMicroseconds();
    if (!placeHasRow(place, now)) {
        holdRow(place, level);
        return false;
    }
    qvxLockGuard lock(qvxLogLock());
    chargeRow(place, now);
    writeHeldRows(place, file, line);
    return true;
}

void qvxLogFlushRepeats()
{
    const ErrnoKept kept;
    qvxLockGuard lock(qvxLogLock());
    writeRepeats();
    g_last.held = false;
    for (PlaceRate& p : g_places)
        if (const uint64_t key = p.key.load(std::memory_order_acquire))
            writeHeldRows(p, placeFile(key), placeLine(key));
    writeHeldRows(g_otherPlaces, kOtherPlaces, 0);
}

qvxScopeTrace::qvxScopeTrace(const char* file, int line, const char* name)
    : m_name(name), m_file(file), m_line(line), m_slot(qvxLogThreadSlot())
{
    qvxLogScopeDepth(m_slot, +1);
    if (!qvxLogIsOn())
        return;
    if (m_name)
        qvxLog(m_file, m_line, QVX_LOG_VERBOSE, "-> Entering scope \"%s\"", m_name);
    else
        qvxLog(m_file, m_line, QVX_LOG_VERBOSE, "-> Entering scope");
}

qvxScopeTrace::~qvxScopeTrace()
{
    if (qvxLogIsOn()) {
        if (m_name)
            qvxLog(m_file, m_line, QVX_LOG_VERBOSE, "<- Leaving scope \"%s\"", m_name);
        else
            qvxLog(m_file, m_line, QVX_LOG_VERBOSE, "<- Leaving scope");
    }
    qvxLogScopeDepth(m_slot, -1);
}

void qvxSetShiftKeyProbe(qvxShiftKeyProbe probe)
{
    g_shiftProbe = probe;
}

bool qvxShiftKeyHeld()
{
    qvxShiftKeyProbe probe = g_shiftProbe.load();
    return probe && probe();
}
