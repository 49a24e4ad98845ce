/*
 * Holds preference records in a vector and moves them to and from one file as a whole. The
 * constructor loads, the destructor saves, and in between the getters, setters and define methods
 * find their record by a linear search on key and type. The setters fall back on the define
 * methods when the search finds nothing, so a new key gets its record there. They do so with the
 * lock already held, which is why the mutex has to be recursive.
 */
#include "base/preferences/qvxPref.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/core/qvxDamagedCopy.h"
#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"

namespace {
constexpr char MAGIC[8] = {'q', 'v', 's', 'p', 'r', 'e', 'f', 0};
}

qvxPref::qvxPref(const std::string& path)
{
    // The result of load is not needed here: when it fails, the store simply starts empty and the
    // path stays set for the save at the end.
    if (!path.empty()) {
        setPath(path);
        load();
    }
}

qvxPref::~qvxPref()
{
    if (!m_path.empty())
        save();
}

void qvxPref::setPath(const std::string& path)
{
    m_path = path;
}

bool qvxPref::load()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty())
        return false;
    if (access(m_path.c_str(), F_OK) != 0) {
        QVX_LOG(QVX_LOG_WARNING, "No preferences file %s. First run of program?", m_path.c_str());
        return false;
    }
    qvxFile file(m_path, qvxFile::modeRead);
    if (!file.IsOpened()) {
        // Taken before the logging call, which may itself change errno.
        const int error = errno;
        QVX_LOG(QVX_LOG_WARNING, "Could not open preferences file %s (%s)", m_path.c_str(),
                error == EINVAL ? "not a regular file" : std::strerror(error));
        return false;
    }
    uint8_t header[HEADER_SIZE] = {};
    // A file shorter than 12 bytes fails on the first test. The version sits right behind the 8
    // magic bytes.
    if (file.read(header, HEADER_SIZE) != HEADER_SIZE || std::memcmp(header, MAGIC, sizeof MAGIC) != 0 ||
        qvxGetLEInt32(header + 8) != VERSION) {
        // The records held stay: a foreign or newer file must not empty the store.
        QVX_LOG(QVX_LOG_WARNING, "Preferences file wrong version");
        keepUnreadFile();
        return false;
    }

    // Only now, with the header accepted, are the old records given up; each return above leaves
    // them as they were.
    m_records.clear();
    for (;;) {
        uint8_t word[4];
        const int32_t got = file.read(word, 4);
        // Reading 0 bytes here is the regular end of the file. Anything else short of 4, such as 2
        // bytes left over, means a cut size word.
        if (got != 4) {
            if (got != 0)
                keepUnreadFile();
            break;
        }
        const int32_t size = qvxGetLEInt32(word);
        // A size no record of ours has means the rest cannot be framed.
        if (size < QVX_PREF_INT_RECORD_SIZE || size > MAX_RECORD_SIZE) {
            keepUnreadFile();
            break;
        }
        auto record = std::make_unique<qvxPrefRecord>(size);
        // The size counts its own 4 bytes, which are already read: a record of size 100 has 96
        // more to come.
        if (file.read(record->data() + 4, size - 4) != size - 4) {
            keepUnreadFile();
            break;   // a cut last record is dropped
        }
        // The header may have said otherwise; the buffer is what counts.
        qvxPutLEInt32(record->data(), size);
        // Memory-class records are never written by save, so one found in a file is dropped rather
        // than revived.
        if (record->recordClass() == QVX_PREF_CLASS_MEMORY)
            continue;
        // Too short to hold its text value: reading it would leave the record.
        if (record->type() == QVX_PREF_TYPE_STRING && size < QVX_PREF_STRING_RECORD_SIZE)
            continue;
        m_records.push_back(std::move(record));
    }
    // Also true after a damaged tail: the records read before it are in use.
    return true;
}

void qvxPref::keepUnreadFile()
{
    // The copy has to be made during the load, because the next save, at the latest the
    // destructor's, replaces the file with only the records that were understood.
    if (qvxKeepDamagedCopy(m_path))
        QVX_LOG(QVX_LOG_WARNING, "Preferences file %s is damaged; a copy is kept as %s", m_path.c_str(),
                qvxDamagedCopyPath(m_path).c_str());
    else
        QVX_LOG(QVX_LOG_ERROR, "Preferences file %s is damaged, and no copy of it could be kept (%s)", m_path.c_str(),
                std::strerror(errno));
}

bool qvxPref::save()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty())
        return false;
    std::vector<uint8_t> bytes(MAGIC, MAGIC + sizeof MAGIC);
    // Grows the 8 magic bytes to the 12 of the header; the version fills the new 4.
    bytes.resize(HEADER_SIZE);
    qvxPutLEInt32(bytes.data() + 8, VERSION);
    for (const auto& record : m_records)
        if (record->recordClass() != QVX_PREF_CLASS_MEMORY)
            bytes.insert(bytes.end(), record->data(), record->data() + record->size());
    if (!qvxWriteFileReplacing(m_path, bytes.data(), bytes.size())) {
        QVX_LOG(QVX_LOG_VERBOSE, "Could not create preferences file %s", m_path.c_str());
        return false;
    }
    return true;
}

// The records are held by pointer, so the one returned stays put when the vector grows, but a load
// destroys it: it must not be kept beyond the lock.
qvxPrefRecord* qvxPref::findRecord(const std::string& key, int32_t type)
{
    for (const auto& record : m_records) {
        if (record->key() != key)
            continue;
        if (type == 0 || record->type() == type)
            return record.get();
        // The search goes on, since a record of the right type may follow under the same key.
        QVX_LOG(QVX_LOG_ERROR, "Requested preference had wrong type");
    }
    return nullptr;
}

int32_t qvxPref::clampInt(const qvxPrefRecord& record)
{
    if (record.value() < record.min())
        return record.min();
    if (record.value() > record.max())
        return record.max();
    return record.value();
}

int32_t qvxPref::getInt(const std::string& key, int32_t fallback)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_INT);
    // Limits only the answer, not the record: a value read from the file may lie outside its range
    // and stays so until it is set or defined.
    return record ? clampInt(*record) : fallback;
}

bool qvxPref::setInt(const std::string& key, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_INT)) {
        record->setValue(value);
        // clampInt works on a record, so the value is stored first and then limited: 200 in a
        // range of 0 to 127 ends as 127.
        record->setValue(clampInt(*record));
        return true;
    }
    // The full range limits nothing, and the disk class makes the next save write the record.
    return defineInt(key, "", "", value, 0, INT32_MIN, INT32_MAX, QVX_PREF_CLASS_DISK, "");
}

std::string qvxPref::getString(const std::string& key, const std::string& fallback)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_STRING);
    return record ? record->stringValue() : fallback;
}

bool qvxPref::setString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_STRING)) {
        record->setStringValue(value);
        return true;
    }
    return defineString(key, "", "", value, 0, QVX_PREF_CLASS_DISK, "");
}

bool qvxPref::defineInt(const std::string& key, const std::string& label, const std::string& description,
                        int32_t value, int32_t defaultValue, int32_t min, int32_t max, int32_t recordClass,
                        const std::string& unit)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_INT);
    const bool created = record == nullptr;
    // The given value counts only for a new record, so a program can define its preferences at
    // every start without undoing what the user stored.
    if (created) {
        m_records.push_back(std::make_unique<qvxPrefRecord>(QVX_PREF_INT_RECORD_SIZE));
        record = m_records.back().get();
        record->setKey(key);
        record->setType(QVX_PREF_TYPE_INT);
        record->setValue(value);
    }
    record->setDescription(description);
    record->setLabel(label);
    record->setDefault(defaultValue);
    record->setUnit(unit);
    record->setClass(recordClass);
    record->setMin(min);
    record->setMax(max);
    // Must follow setMin and setMax, as it limits to the new range: a stored 90 redefined to 0 to
    // 50 becomes 50, and a wider range later does not bring 90 back.
    record->setValue(clampInt(*record));
    return created;
}

bool qvxPref::defineString(const std::string& key, const std::string& label, const std::string& description,
                           const std::string& value, int32_t defaultValue, int32_t recordClass,
                           const std::string& unit)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    qvxPrefRecord* record = findRecord(key, QVX_PREF_TYPE_STRING);
    const bool created = record == nullptr;
    if (created) {
        m_records.push_back(std::make_unique<qvxPrefRecord>(QVX_PREF_STRING_RECORD_SIZE));
        record = m_records.back().get();
        record->setKey(key);
        record->setType(QVX_PREF_TYPE_STRING);
        record->setStringValue(value);
    }
    // Replaced for new and existing records alike; unlike in defineInt, there is no range and the
    // stored text is left untouched.
    record->setDescription(description);
    record->setLabel(label);
    record->setDefault(defaultValue);
    record->setUnit(unit);
    record->setClass(recordClass);
    return created;
}
