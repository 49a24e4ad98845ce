/*
 * Keeps program banks as one file per bank id and holds lists of the bank and program names found
 * in them. Engines share one reference-counted manager, created and released through the free
 * functions. Name queries answer from the lists; program data is read from the bank file on each
 * request. A change reads the bank, alters its records in memory, writes the whole file anew and
 * then rebuilds the lists from disk. One recursive lock covers the manager, its lists and the file
 * work, so locked methods can call one another.
 */
#include "storage/programs/qvxPresetManager.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/stat.h>

#include "base/core/qvxAppPaths.h"
#include "base/core/qvxLifelong.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Both are guarded by qvxPresetManagerLock(). Outside that lock the pointer is set exactly while
// the count is above zero.
qvxPresetManager* g_manager = nullptr;
int32_t g_references = 0;

// Whether the records read account for every byte of the bank file: a bank
// damaged part way (a record running past the end, a torn head, records
// beyond what a reader takes) reads as its sound front only, and rewriting
// that would drop the rest.
bool readsWhole(const std::string& path, const qvxBankPresetList& records)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    // A sound file is one header, then a head and its data for each record. Two records with 100
    // and 50 data bytes must make a file of one header, two heads and 150 bytes; a longer or
    // shorter file fails.
    int64_t read = int64_t(sizeof(qvxBankHeader));
    for (const qvxBankPreset& r : records)
        read += int64_t(sizeof r.head) + int64_t(r.data.size());
    return read == int64_t(info.st_size);
}

// The writer's process id when name is a half-written copy of a file the
// replacing writer serves, "<file>.tmp<pid>.<n>" with ours(<file>); 0
// otherwise.
template <typename Ours>
long tempWriter(const std::string& name, Ours ours)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string mark = ".tmp";
    // The last mark counts. "128.bank.tmp4321.7" splits into "128.bank", which ours must accept,
    // the process id 4321 and the counter 7.
    const size_t at = name.rfind(mark);
    if (at == 0 || at == std::string::npos || !ours(name.substr(0, at)))
        return 0;
    const char* rest = name.c_str() + at + mark.size();
    // strtol would also take leading blanks or a sign, so the first character has to be a digit.
    if (!digit(*rest))
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(rest, &end, 10);
    if (end == rest || *end != '.' || pid <= 0)
        return 0;
    // all_of is true for an empty range, so a name that ends at the dot has to be refused
    // separately.
    const char* counter = end + 1;
    if (*counter == '\0' || !std::all_of(counter, name.c_str() + name.size(), digit))
        return 0;
    return pid;
}

// A bank's file, "<id>.bank".
bool isBankLeaf(const std::string& leaf)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string extension = std::string(".") + QVX_BANK_EXTENSION;
    // The name must be longer than the extension: with nothing before it, all_of would accept
    // ".bank" as a bank.
    return leaf.size() > extension.size() && leaf.compare(leaf.size() - extension.size(), extension.size(), extension) == 0 &&
           std::all_of(leaf.begin(), leaf.end() - long(extension.size()), digit);
}

// The data folder's own files that the replacing writer serves.
bool isDataFolderLeaf(const std::string& leaf)
{
    return leaf == "live_preset.dat" || leaf == "preferences.dat" || leaf == "options.ini";
}

// A write killed between writing its copy and renaming it leaves the copy
// behind; once its writer is gone nothing will finish it. Copies of writers
// still running (another engine, another program) are theirs.
template <typename Ours>
void removeStaleTemps(const std::string& folder, Ours ours)
{
    std::error_code error;
    // With the error code passed in, a folder that can't be opened gives an empty range rather
    // than an exception, and nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const long pid = tempWriter(name, ours);
        if (pid == 0 || !entry.is_regular_file(error))
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves it
        // gone; EPERM, for one, means it runs under another user. If the id now belongs to a new
        // process, the copy stays for a later start.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (std::filesystem::remove(entry.path(), error))
            QVX_LOG(QVX_LOG_STATUS, "Removed %s, left by a write that never finished", entry.path().c_str());
    }
}

// A bank's file name in the bank folder, "<id>.bank".
std::string bankLeafName(int32_t bank)
{
    char name[32];
    std::snprintf(name, sizeof name, "%d.%s", int(bank), QVX_BANK_EXTENSION);
    return name;
}

// The ids whose file the bank folder lists. A rebuild follows every save,
// import and removal, and asking the file system for all 256 names in turn
// cost far more than reading the banks there are. A folder that can't be
// listed answers every id, so each is asked for as before.
std::bitset<QVX_BANK_MAX_ID + 1> bankFilesListed(const std::string& folder)
{
    // One bit for each id from 0 to QVX_BANK_MAX_ID. The argumentless set() used for the fallbacks
    // turns on all of them.
    std::bitset<QVX_BANK_MAX_ID + 1> listed;
    if (folder.empty())
        return listed.set();
    std::set<std::string> names;
    std::error_code error;
    // The loop is written out so that increment can report through error; the range form would
    // throw when a step fails.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.insert(entry->path().filename().string());
    // A listing that broke off part way would hide banks that exist, so the partial names are not
    // used.
    if (error)
        return listed.set();
    // Names are made from ids, not ids from names, so a file called "007.bank" does not pass for
    // bank 7.
    for (int32_t id = 0; id <= QVX_BANK_MAX_ID; ++id)
        listed[size_t(id)] = names.count(bankLeafName(id)) != 0;
    return listed;
}

}  // namespace

// ---------------------------------------------------------------- shared instance

std::recursive_mutex& qvxPresetManagerLock()
{
    static qvxLifelong<std::recursive_mutex> lock;   // outlives every engine
    return lock.get();
}

// Each call adds a reference and needs one releasePresetManager. firstWritableBankID counts only
// when this call creates the manager; with one already there, its earlier limit stays in force.
qvxPresetManager* createPresetManager(int32_t firstWritableBankID)
{
    QVX_SCOPE("createPresetManager");
    Guard lock(qvxPresetManagerLock());
    if (g_manager) {
        QVX_LOG(QVX_LOG_STATUS, "Returning existing manager");
    } else {
        QVX_LOG(QVX_LOG_STATUS, "Creating new manager");
        // The constructor locks again in buildCache, which works because the mutex is recursive.
        // The count rises only afterwards, so a constructor that throws leaves no reference
        // behind.
        g_manager = new qvxPresetManager(firstWritableBankID);
    }
    ++g_references;
    return g_manager;
}

void releasePresetManager(qvxPresetManager* manager)
{
    QVX_SCOPE("releasePresetManager");
    Guard lock(qvxPresetManagerLock());
    // A release that matches no reference must not delete the manager under
    // the engines that still hold it.
    if (!manager || manager != g_manager || g_references <= 0)
        return;
    if (--g_references == 0) {
        QVX_LOG(QVX_LOG_STATUS, "Deleting preset manager");
        // Deleted while the lock is held: a create on another thread waits, then finds a null
        // pointer and makes a new manager. The mutex is no member, so it outlives the object.
        delete g_manager;
        g_manager = nullptr;
    }
}

int32_t qvxPresetManagerReferences()
{
    Guard lock(qvxPresetManagerLock());
    return g_references;
}

qvxPresetManager::qvxPresetManager(int32_t firstWritableBankID)
{
    QVX_LOG(QVX_LOG_STATUS, "Preset manager ctor");
    m_firstWritableBankID = firstWritableBankID;
    QVX_LOG(QVX_LOG_STATUS, "Write permission from Bank ID %d", m_firstWritableBankID);
    // Bank 0 need not exist; its path is only cut down to reach the bank folder.
    std::string folder = getBankFileName(0);
    qvxStripFileName(folder);
    if (!folder.empty()) {
        removeStaleTemps(folder, isBankLeaf);
        qvxStripFileName(folder);   // the data folder: the last rack, preferences and options
        if (!folder.empty())
            removeStaleTemps(folder, isDataFolderLeaf);
    }
    buildCache();
}

qvxPresetManager::~qvxPresetManager()
{
    QVX_LOG(QVX_LOG_STATUS, "Preset manager dtor");
}

// ---------------------------------------------------------------- cache

void qvxPresetManager::buildCache()
{
    QVX_SCOPE("qvxPresetManager::buildCache");
    Guard lock(qvxPresetManagerLock());
    // Programs are gathered in m_staging and reach m_cache in one step at the end, while m_banks
    // is filled in place. Queries take the same lock, so other threads see neither half done.
    m_staging.clear();
    m_banks.clear();
    std::string folder = getBankFileName(0);
    qvxStripFileName(folder);
    const std::bitset<QVX_BANK_MAX_ID + 1> listed = bankFilesListed(folder);
    // Ids are visited in ascending order, which leaves m_banks sorted by id;
    // getFirstAvailableBankID relies on that.
    for (int32_t id = 0; id <= QVX_BANK_MAX_ID; ++id)
        if (listed[size_t(id)])
            buildCacheOneBank(id);
    m_cache = m_staging;
    m_staging.clear();
}

void qvxPresetManager::buildCacheOneBank(int32_t id)
{
    QVX_SCOPE("qvxPresetManager::buildCacheOneBank");
    const std::string path = getBankFileName(id);
    // The file can be absent even for a listed id: it may have gone since the listing, or the
    // folder could not be listed and each id is tried.
    if (!qvxPathExists(path)) {
        QVX_LOG(QVX_LOG_VERBOSE, "No bank numbered \"%d\"", id);
        return;
    }
    qvxBankFileReader reader(path);
    qvxBankHeader header;
    if (!reader.readHeader(header)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s corrupt or outdated", path.c_str());
        return;
    }
    const std::string bankName = qvxStringFromFixedBuffer(header.name, QVX_BANK_NAME_SIZE);
    // The bank is entered once its header reads, before its records are looked at, so an empty
    // bank or one with damaged records still appears.
    m_banks.push_back(qvxCachedBank{bankName, id});
    // Heads only: the data blocks are skipped, so a rebuild costs the same
    // whatever the programs weigh.
    qvxBankPresetHead head;
    // Marks the indexes already listed for this bank, so the first record of an index wins, as it
    // does in getPresetContent.
    std::bitset<QVX_BANK_MAX_PROGRAMS> listed;
    for (int32_t n = 0; n < QVX_BANK_MAX_PROGRAMS && reader.nextHead(head); ++n) {
        // The next head can't be found after a failed skip. Programs staged before this point stay
        // listed.
        if (!reader.skipData()) {
            QVX_LOG(QVX_LOG_ERROR, "Bank %s may be corrupt", path.c_str());
            return;
        }
        const std::string name = qvxStringFromFixedBuffer(head.name, QVX_BANK_NAME_SIZE);
        // Loading finds a program by its index, so a second program under an
        // index, or one outside 0..127, could be listed but never loaded. It
        // stays in the file, untouched; only the list leaves it out.
        if (head.index < 0 || head.index >= QVX_BANK_MAX_PROGRAMS || listed[size_t(head.index)]) {
            QVX_LOG(QVX_LOG_ERROR, "Bank %s: program \"%s\" (record %d) has %s index %d and is not listed",
                    path.c_str(), name.c_str(), int(n), head.index < 0 || head.index >= QVX_BANK_MAX_PROGRAMS ?
                    "an out-of-range" : "a taken", int(head.index));
            continue;
        }
        listed.set(size_t(head.index));
        m_staging.push_back(qvxCachedPreset{head.index, name, id, bankName});
    }
}

// ---------------------------------------------------------------- queries

std::vector<qvxCachedBank> qvxPresetManager::getCachedBankNames()
{
    QVX_SCOPE("qvxPresetManager::getCachedBankNames");
    Guard lock(qvxPresetManagerLock());
    // Returns a copy, so the caller can walk it without the lock while a rebuild replaces the
    // original.
    return m_banks;
}

std::vector<qvxCachedPresetName> qvxPresetManager::getCachedPresetNames(int32_t bank)
{
    QVX_SCOPE("qvxPresetManager::getCachedPresetNames");
    Guard lock(qvxPresetManagerLock());
    std::vector<qvxCachedPresetName> names;
    // Names come in the order of the records in the file; savePresetToBank sorts those by index
    // whenever it writes.
    for (const qvxCachedPreset& p : m_cache)
        if (p.bankId == bank)
            names.push_back(qvxCachedPresetName{p.name, p.index});
    return names;
}

std::string qvxPresetManager::getPresetName(int32_t bank, int32_t index)
{
    QVX_SCOPE("qvxPresetManager::getPresetName");
    Guard lock(qvxPresetManagerLock());
    for (const qvxCachedPreset& p : m_cache)
        if (p.bankId == bank && p.index == index)
            return p.name;
    // An unknown bank gives the same text as a free index, so this answer doesn't show whether the
    // bank exists.
    return "<EMPTY>";
}

int32_t qvxPresetManager::getPresetsInBank(int32_t bank)
{
    QVX_SCOPE("qvxPresetManager::getPresetsInBank");
    Guard lock(qvxPresetManagerLock());
    // Counts listed programs, not records: a bank whose file holds indexes 0, 1 and a second 1
    // counts two.
    return int32_t(std::count_if(m_cache.begin(), m_cache.end(),
                                 [bank](const qvxCachedPreset& p) { return p.bankId == bank; }));
}

bool qvxPresetManager::checkBankID(int32_t id)
{
    QVX_SCOPE("qvxPresetManager::checkBankID");
    Guard lock(qvxPresetManagerLock());
    if (id < 0)
        return false;
    // True only for a bank whose header could be read at the last rebuild; a corrupt file may
    // occupy the id and still give false.
    return std::any_of(m_banks.begin(), m_banks.end(), [id](const qvxCachedBank& b) { return b.id == id; });
}

int32_t qvxPresetManager::getFirstAvailableBankID()
{
    QVX_SCOPE("qvxPresetManager::getFirstAvailableBankID");
    Guard lock(qvxPresetManagerLock());
    return m_banks.empty() ? -1 : m_banks.front().id;
}

// ---------------------------------------------------------------- one program

bool qvxPresetManager::getPresetContent(int32_t bank, int32_t index, std::vector<uint8_t>& data,
                                        qvxBankPresetHead* head)
{
    QVX_SCOPE("qvxPresetManager::getPresetContent");
    Guard lock(qvxPresetManagerLock());
    // Cleared before anything can fail, so data left from an earlier call is never taken for this
    // program.
    data.clear();
    const std::string path = getBankFileName(bank);
    if (!qvxPathExists(path)) {
        QVX_LOG(QVX_LOG_VERBOSE, "No bank numbered \"%d\"", bank);
        return false;
    }
    qvxBankFileReader reader(path);
    qvxBankHeader header;
    if (!reader.readHeader(header)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s corrupt or outdated", path.c_str());
        return false;
    }
    qvxBankPresetHead found;
    for (int32_t n = 0; n < QVX_BANK_MAX_PROGRAMS && reader.nextHead(found); ++n) {
        // Each head must be followed by reading or skipping its data, or the reader would not
        // stand at the next head. The search ends at the first record with the index.
        if (found.index != index) {
            if (!reader.skipData())
                break;   // nothing after a damaged record can be found
            continue;
        }
        // head is filled only once the data has been read, so after a failed read the caller's
        // copy is unchanged.
        if (!reader.readData(data)) {
            QVX_LOG(QVX_LOG_ERROR, "Bank %s may be corrupt", path.c_str());
            data.clear();
        } else if (head) {
            *head = found;
        }
        break;
    }
    // A program stored without data answers false, just as a missing one does.
    return !data.empty();
}

std::pair<int32_t, int32_t> qvxPresetManager::findProgram(const uint8_t* data, int32_t size, int32_t preferredBank)
{
    QVX_SCOPE("qvxPresetManager::findProgram");
    Guard lock(qvxPresetManagerLock());
    if (!data || size <= 0)
        return {-1, -1};
    // The preferred bank goes first, so a program stored in several banks is found there. With
    // banks 0, 1 and 128 and 128 preferred, the order is 128, 0, 1; an unknown preferred bank
    // leaves the listed order.
    std::vector<int32_t> order;
    if (checkBankID(preferredBank))
        order.push_back(preferredBank);
    for (const qvxCachedBank& b : m_banks)
        if (b.id != preferredBank)
            order.push_back(b.id);
    for (int32_t bank : order) {
        qvxBankFileReader reader(getBankFileName(bank));
        qvxBankHeader header;
        // The lists may be older than the file, so a bank that no longer reads is passed over and
        // the search goes on.
        if (!reader.readHeader(header))
            continue;
        // Only what the list shows counts: the first record of each index.
        // Data is read only where the size matches, so a look costs the heads.
        std::bitset<QVX_BANK_MAX_PROGRAMS> seen;
        qvxBankPresetHead head;
        std::vector<uint8_t> stored;
        for (int32_t n = 0; n < QVX_BANK_MAX_PROGRAMS && reader.nextHead(head); ++n) {
            // Tested before the bit is set below; the other way round, the first record of an
            // index would already look like a repeat.
            const bool listed = head.index >= 0 && head.index < QVX_BANK_MAX_PROGRAMS && !seen[size_t(head.index)];
            if (listed)
                seen.set(size_t(head.index));
            if (!listed || head.size != size) {
                // This break leaves the damaged bank only; the outer loop goes on with the next
                // one.
                if (!reader.skipData())
                    break;
                continue;
            }
            if (!reader.readData(stored))
                break;
            // Three-iterator equal takes its length from stored alone, so it stays within data
            // only because head.size matched size above.
            if (std::equal(stored.begin(), stored.end(), data))
                return {bank, head.index};
        }
    }
    return {-1, -1};
}

// ---------------------------------------------------------------- changing programs

void qvxPresetManager::tellNotWritten(const char* what, const std::string& path, int error)
{
    // The error comes in as a number because errno may have changed by now: callers save it before
    // they rebuild the lists.
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "%s:\nthe bank file\n%s\ncould not be written (%s).\n\nThe bank is kept as it was.", what,
               path.empty() ? "(no data folder is known)" : path.c_str(), std::strerror(error));
}

void qvxPresetManager::tellBankFull(int32_t bank)
{
    QVX_LOG(QVX_LOG_WARNING, "Bank %d is full; nothing saved", int(bank));
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "The program was not saved:\nbank %d is full, it holds %d programs.\n\n"
               "Delete a program of it first, or choose another bank.",
               int(bank), int(QVX_BANK_MAX_PROGRAMS));
}

void qvxPresetManager::tellFactoryBank(Refused what)
{
    // The text for a refused save is the starting value, so that case only leaves the switch.
    const char* text = "The bank you tried to save to is a factory bank,\nand cannot be overwritten.\n"
                       "Please save to a bank you have created yourself.";
    switch (what) {
    case Refused::save: break;
    case Refused::deleteProgram:
        text = "The program you tried to delete is in a factory bank,\nwhich cannot be changed.\n"
               "Only the programs of a bank you have created yourself can be deleted.";
        break;
    case Refused::rename:
        text = "The bank you tried to rename is a factory bank,\nand cannot be changed.\n"
               "Only a bank you have created yourself can be renamed.";
        break;
    case Refused::deleteBank:
        text = "The bank you tried to delete is a factory bank,\nand cannot be deleted.\n"
               "Only a bank you have created yourself can be deleted.";
        break;
    }
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", text);
}

bool qvxPresetManager::isBankWritable(int32_t id)
{
    // Compares the id only; whether the bank exists is not looked at. A refusal shows the message
    // here, so the caller need not show one.
    if (id >= m_firstWritableBankID)
        return true;
    tellFactoryBank();
    return false;
}

int32_t qvxPresetManager::savePresetToBank(const std::string& bankName, int32_t bank,
                                           const std::string& programName, int32_t index, const uint8_t* data,
                                           int32_t size)
{
    QVX_SCOPE("qvxPresetManager::savePresetToBank");
    // Refused before the lock is taken, so this call doesn't hold up other threads while the
    // message is shown. Null data asks for a deletion, which picks the other text.
    if (bank < m_firstWritableBankID) {
        tellFactoryBank(data ? Refused::save : Refused::deleteProgram);
        return -1;
    }
    // A unique_lock rather than a Guard, so that it can be let go before a message is shown. As
    // the mutex is recursive, unlock gives up this hold only, not one a caller has.
    std::unique_lock<std::recursive_mutex> lock(qvxPresetManagerLock());
    if (index >= QVX_BANK_MAX_PROGRAMS || (data && size < 0))
        return -1;
    const std::string path = getBankFileName(bank);
    qvxBankHeader header;
    qvxBankPresetList records;
    // A bank without a file is not made here; newBank has to create it first.
    if (!readBank(path, header, &records))
        return -1;
    if (!readsWhole(path, records)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s is damaged; nothing saved, the file is kept as it is", path.c_str());
        lock.unlock();
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "Bank %d is damaged, so the program was not saved.\n"
                   "The bank file is left as it is.",
                   bank);
        return -1;
    }
    // A save can rename the bank on the way; an empty name keeps the one in the file.
    if (!bankName.empty())
        qvxStringToFixedBuffer(bankName, header.name, QVX_BANK_NAME_SIZE);

    const auto holds = [&records](int32_t i) {
        return std::any_of(records.begin(), records.end(), [i](const qvxBankPreset& r) { return r.head.index == i; });
    };
    // A negative index asks for the first free one: with 0, 1 and 3 taken, the program goes to 2,
    // and 2 is returned.
    if (index < 0) {
        index = 0;
        while (index < QVX_BANK_MAX_PROGRAMS && holds(index))
            ++index;
        if (index == QVX_BANK_MAX_PROGRAMS) {
            lock.unlock();
            tellBankFull(bank);
            return -1;
        }
    }

    if (data) {
        // An existing program is overwritten in the first record with its index, the one that the
        // list shows and loading finds.
        auto same = std::find_if(records.begin(), records.end(),
                                 [index](const qvxBankPreset& r) { return r.head.index == index; });
        if (same == records.end()) {
            // Readers take 128 records; a 129th would be lost on the next read.
            if (int32_t(records.size()) >= QVX_BANK_MAX_PROGRAMS) {
                // Reached with an index still free when unlisted records take up places: 127
                // different indexes and one repeat make 128 records.
                lock.unlock();
                tellBankFull(bank);
                return -1;
            }
            records.emplace_back();
            // emplace_back may move the records, so the iterator from the search is replaced
            // rather than reused.
            same = records.end() - 1;
            same->head.index = index;
        }
        qvxStringToFixedBuffer(programName, same->head.name, QVX_BANK_NAME_SIZE);
        same->head.size = size;
        same->data.assign(data, data + size);
    } else {
        // Removes each record with this index, not just the first; a repeat left behind would
        // appear in the list as soon as the first was gone.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [index](const qvxBankPreset& r) { return r.head.index == index; }),
                      records.end());
    }

    // Stable, so records sharing an index keep their order and the listed one stays first: 5 "A",
    // 2 "B", 5 "C" becomes 2 "B", 5 "A", 5 "C".
    std::stable_sort(records.begin(), records.end(),
                     [](const qvxBankPreset& a, const qvxBankPreset& b) { return a.head.index < b.head.index; });
    const bool written = writeBank(path, header, &records);
    // Saved at once, because the rebuild reads files and may change errno before the message is
    // made.
    const int error = errno;
    buildCache();
    if (written)
        return index;
    lock.unlock();
    tellNotWritten(data ? "The program was not saved" : "The program was not deleted", path, error);
    return -1;
}

bool qvxPresetManager::renameBank(int32_t bank, const std::string& name)
{
    QVX_SCOPE("qvxPresetManager::renameBank");
    if (bank < m_firstWritableBankID) {
        tellFactoryBank(Refused::rename);
        return false;
    }
    if (name.empty())
        return false;
    std::unique_lock<std::recursive_mutex> lock(qvxPresetManagerLock());
    const std::string path = getBankFileName(bank);
    qvxBankHeader header;
    qvxBankPresetList records;
    if (!readBank(path, header, &records))
        return false;
    // The name sits in the header, but the write replaces the whole file, so records that could
    // not be read would be lost here too.
    if (!readsWhole(path, records)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s is damaged; not renamed, the file is kept as it is", path.c_str());
        lock.unlock();
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "Bank %d is damaged, so it was not renamed.\n"
                   "The bank file is left as it is.",
                   bank);
        return false;
    }
    qvxStringToFixedBuffer(name, header.name, QVX_BANK_NAME_SIZE);
    // Only the name in the header changes; the file keeps its name, which is made from the id.
    const bool written = writeBank(path, header, &records);
    const int error = errno;
    buildCache();
    if (!written) {
        lock.unlock();
        tellNotWritten("The bank was not renamed", path, error);
    }
    return written;
}

// ---------------------------------------------------------------- banks

int32_t qvxPresetManager::newBank()
{
    QVX_SCOPE("qvxPresetManager::newBank");
    std::unique_lock<std::recursive_mutex> lock(qvxPresetManagerLock());
    // Starts at the first writable id, or at 0 if that is negative, so a new bank never lands
    // among the factory ids.
    for (int32_t id = std::max(m_firstWritableBankID, int32_t(0)); id <= QVX_BANK_MAX_ID; ++id) {
        const std::string path = getBankFileName(id);
        // Asks for the file, not the list: a corrupt bank is missing from m_banks, and its id
        // would look free and be overwritten.
        if (qvxPathExists(path))
            continue;
        const bool written = writeBank(path, qvxMakeBankHeader(id, QVX_EMPTY_BANK_NAME), nullptr);
        const int error = errno;
        buildCache();
        if (written)
            return id;
        // A failed write ends the search instead of trying the next id, which would go to the same
        // folder.
        lock.unlock();
        tellNotWritten("No new bank was made", path, error);
        return -1;
    }
    lock.unlock();
    QVX_LOG(QVX_LOG_ERROR, "No bank id is free for a new bank");
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "No new bank was made: all %d bank numbers are in use.\nDelete a bank you no longer need first.",
               int(QVX_BANK_MAX_ID + 1));
    return -1;
}

int32_t qvxPresetManager::deleteBank(int32_t bank)
{
    QVX_SCOPE("qvxPresetManager::deleteBank");
    // On success the result is the bank to turn to next: the lowest id left, or the same bank when
    // it was only emptied. Failures give -1.
    if (bank < 0) {
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "No bank is selected, so none was deleted.");
        return -1;
    }
    if (bank < m_firstWritableBankID) {
        tellFactoryBank(Refused::deleteBank);
        return -1;
    }
    std::unique_lock<std::recursive_mutex> lock(qvxPresetManagerLock());
    // Built from the files, not the list, so a bank too damaged to be listed can still be deleted.
    std::vector<int32_t> existing;
    for (int32_t id = 0; id <= QVX_BANK_MAX_ID; ++id)
        if (qvxPathExists(getBankFileName(id)))
            existing.push_back(id);

    const auto asked = std::find(existing.begin(), existing.end(), bank);
    // Nothing is deleted when the bank has no file; the caller still gets the lowest existing id
    // to go to.
    if (asked == existing.end())
        return existing.empty() ? -1 : existing.front();

    if (existing.size() == 1) {
        // The last bank is emptied rather than removed, so that there is
        // always a bank to save to.
        const std::string path = getBankFileName(bank);
        qvxBankHeader header;
        // A header that reads is kept apart from its name; a damaged one is replaced by a fresh
        // header.
        if (!readBank(path, header, nullptr))
            header = qvxMakeBankHeader(bank, QVX_EMPTY_BANK_NAME);
        qvxStringToFixedBuffer(QVX_EMPTY_BANK_NAME, header.name, QVX_BANK_NAME_SIZE);
        const bool written = writeBank(path, header, nullptr);
        const int error = errno;
        buildCache();
        if (!written) {
            lock.unlock();
            tellNotWritten("The bank was not emptied", path, error);
            return -1;
        }
        return bank;
    }

    const std::string path = getBankFileName(bank);
    if (std::remove(path.c_str()) != 0) {
        const int error = errno;
        QVX_LOG(QVX_LOG_ERROR, "Bank %s could not be removed", path.c_str());
        lock.unlock();
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "The bank was not deleted:\nits file\n%s\ncould not be removed (%s).\n\n"
                   "The bank is kept as it was.",
                   path.c_str(), std::strerror(error));
        return -1;
    }
    // asked is still valid, as the vector hasn't changed since the search. At least two ids were
    // in it, so front() has one to return: from 0 and 128, deleting 128 gives 0.
    existing.erase(asked);
    buildCache();
    return existing.front();
}

// ---------------------------------------------------------------- file layer

std::string qvxPresetManager::getBankFileName(int32_t bank)
{
    return qvxReportedDataFilePath("banks/" + bankLeafName(bank));
}

bool qvxPresetManager::readBank(const std::string& file, qvxBankHeader& header, qvxBankPresetList* records)
{
    QVX_SCOPE("qvxPresetManager::readBank");
    Guard lock(qvxPresetManagerLock());
    if (!qvxPathExists(file)) {
        QVX_LOG(QVX_LOG_VERBOSE, "No bank called \"%s\"", file.c_str());
        return false;
    }
    qvxBankFileReader reader(file);
    // Read into a local first, so the caller's header keeps its value when the file can't be used.
    qvxBankHeader read;
    if (!reader.readHeader(read)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s corrupt or outdated", file.c_str());
        return false;
    }
    header = read;
    if (!records)
        return true;
    records->clear();
    qvxBankPreset record;
    for (int32_t n = 0; n < QVX_BANK_MAX_PROGRAMS && reader.nextHead(record.head); ++n) {
        if (!reader.readData(record.data)) {
            QVX_LOG(QVX_LOG_ERROR, "Bank %s may be corrupt", file.c_str());
            // The result is still true, with the sound records before the damage. A caller that
            // writes the bank back must check readsWhole first, or the rest is lost.
            break;
        }
        records->push_back(std::move(record));
        // The record was moved from, so a fresh one is used for the next round and nothing carries
        // over.
        record = qvxBankPreset();
    }
    return true;
}

bool qvxPresetManager::writeBank(const std::string& file, const qvxBankHeader& header,
                                 const qvxBankPresetList* records)
{
    QVX_SCOPE("qvxPresetManager::writeBank");
    Guard lock(qvxPresetManagerLock());
    if (file.empty())
        return false;
    // mkdir makes one level only, the bank folder itself; the data folder above must exist. EEXIST
    // is the usual case and no failure.
    std::string folder = file;
    qvxStripFileName(folder);
    // Callers tell the player why, from errno: it is kept past the log line.
    if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        const int error = errno;
        QVX_LOG(QVX_LOG_ERROR, "Bank folder %s could not be made: %s", folder.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    // The complete image is built in memory before the file is touched. Null records give a bank
    // with a header only.
    const std::vector<uint8_t> image = qvxBankImage(header, records);
    // Cleared so that an old error is not reported as this one's cause; a failure that sets no
    // errno is passed on as EIO.
    errno = 0;
    if (!qvxWriteFileReplacing(file, image.data(), image.size())) {
        const int error = errno ? errno : EIO;
        QVX_LOG(QVX_LOG_ERROR, "Bank %s could not be written (%s); the previous file is kept", file.c_str(),
                std::strerror(error));
        errno = error;
        return false;
    }
    return true;
}
