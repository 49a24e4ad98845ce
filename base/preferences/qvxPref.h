// The standalone program's preference store: an ordered list of named,
// typed records (integer or string) kept in memory, read whole from one file
// and written back whole. There is no schema: a record comes into being when
// a caller first sets its key, and every reader brings its own fallback.
//
// File: "qvspref", a zero byte, version 6 (32-bit little-endian), then the
// records one after the other exactly as in memory (qvxPrefRecord.h).
//
// Keys compare exactly (case and blanks count) and the first record with the
// key and type asked for wins. A record of the other type is skipped with an
// error logged, so a setter then appends a second record of its own type.
// Keys are stored cut to 63 characters: a longer key never finds its record.
//
// Every public operation except setPath holds the store's recursive lock for
// its whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/preferences/qvxPrefRecord.h"

class qvxPref {
public:
    static constexpr int32_t VERSION = 6;
    static constexpr int32_t HEADER_SIZE = 12;
    // Records beyond this size are taken for damage and end a load.
    static constexpr int32_t MAX_RECORD_SIZE = 64 * 1024;

    // An empty path reads and writes nothing; otherwise the file is loaded.
    explicit qvxPref(const std::string& path = std::string());
    // Saves when a path is set.
    virtual ~qvxPref();
    qvxPref(const qvxPref&) = delete;
    qvxPref& operator=(const qvxPref&) = delete;

    // Stores the path; reads and writes nothing.
    void setPath(const std::string& path);
    // Replaces the records with the file's. False, records unchanged, when
    // there is no path or file, it cannot be opened (a FIFO or device is not
    // opened at all), or its header or version is not ours. A damaged tail
    // ends the reading; the records before it stay. A file not read whole
    // (wrong header or version, damaged tail) is copied beside itself as
    // "<file>.damaged" first, since the next save replaces it.
    bool load();
    // Rewrites the file from the records (a temporary file renamed over the
    // old one); records of the memory-only class are left out.
    bool save();

    // The integer record's value limited to its range; the fallback when
    // there is none. Never creates a record.
    int32_t getInt(const std::string& key, int32_t fallback);
    // Sets the value (limited to the record's range) or creates a record
    // with the whole 32-bit range. True.
    bool setInt(const std::string& key, int32_t value);
    std::string getString(const std::string& key, const std::string& fallback);
    // Sets the value (cut to 511 characters) or creates the record. True.
    bool setString(const std::string& key, const std::string& value);
    // Creates a record (true) or redefines an existing one (false): label,
    // description, default, unit, class and range are replaced, the stored
    // value is kept (limited to the new range) and the given one ignored.
    bool defineInt(const std::string& key, const std::string& label, const std::string& description, int32_t value,
                   int32_t defaultValue, int32_t min, int32_t max, int32_t recordClass, const std::string& unit);
    bool defineString(const std::string& key, const std::string& label, const std::string& description,
                      const std::string& value, int32_t defaultValue, int32_t recordClass, const std::string& unit);

private:
    // The copy of a file load could not read whole, and its log line.
    void keepUnreadFile();
    // The first record with the key and the type (0: any); lock held.
    qvxPrefRecord* findRecord(const std::string& key, int32_t type);
    // Below min gives min, else above max gives max; lock held.
    static int32_t clampInt(const qvxPrefRecord& record);

    std::string m_path;                                   // the file; empty: none
    std::vector<std::unique_ptr<qvxPrefRecord>> m_records; // file order, then creation order
    std::recursive_mutex m_lock;                          // guards path and records
};
