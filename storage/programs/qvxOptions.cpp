#include "storage/programs/qvxOptions.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxPathReports.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char kMissing[] = "nan";   // stands for a missing key
const char kSection[] = "options";

// What tells one state of the file from another without reading it. A
// replacing write makes a new file (another inode); a write in place moves
// the change time, which no one can set back.
struct FileStamp {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp& o) const
    {
        return path == o.path && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The clock file times are taken from. A file whose times are not older
// than a read's start may change again within the same tick and keep the
// same times: what was read of it is used once, never kept.
timespec fileClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool stampOf(const std::string& path, FileStamp& stamp)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    stamp.path = path;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return true;
}

// The file as last parsed and the values asked of it, for the reads that
// open no file of their own: a rack of many modules asks the same option of
// a file of any length once, not once a module.
struct ParsedOptions {
    std::mutex lock;
    bool valid = false;
    FileStamp stamp;
    std::unique_ptr<qvxTextFile> file;
    std::unordered_map<std::string, std::string> values;   // readOptionString's answers, kMissing for none
};

ParsedOptions& parsed()
{
    static ParsedOptions cache;
    return cache;
}

void forgetParsedOptions()
{
    ParsedOptions& cache = parsed();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.valid = false;
    cache.file.reset();
    cache.values.clear();
}

bool boolFromText(const std::string& text, bool def)
{
    if (text == kMissing)
        return def;
    return strcasecmp(text.c_str(), "true") == 0 || strcasecmp(text.c_str(), "yes") == 0 ||
           strcasecmp(text.c_str(), "on") == 0;
}

}  // namespace

std::string qvxOptions::path()
{
    return qvxReportedDataFilePath("options.ini");
}

qvxTextFile* qvxOptions::openOptions(bool forWriting)
{
    const std::string name = path();
    auto* file = new qvxTextFile(name);
    if (name.empty())
        return file;
    if (forWriting) {
        file->setEncoding(qvxTextEncoding_Utf16LE);
        if (!file->Open()) {
            QVX_LOG(QVX_LOG_WARNING, "Could not open %s. Will try to create", name.c_str());
            file->setEncoding(qvxTextEncoding_Utf16LE);
            if (!file->Create())
                QVX_LOG(QVX_LOG_ERROR, "Could not create %s", name.c_str());
        }
    } else if (file->Exists()) {
        file->Open();
    }
    return file;
}

bool qvxOptions::writeDefaultsWhenMissing()
{
    const std::string name = path();
    if (name.empty())
        return false;   // no data folder: reported where the path was made
    struct stat st;
    if (lstat(name.c_str(), &st) == 0)
        return true;
    if (errno != ENOENT) {
        const int error = errno;
        QVX_LOG(QVX_LOG_WARNING, "Could not look for %s (%s); the options keep their defaults", name.c_str(),
                strerror(error));
        return false;
    }
    // The name is claimed first (created only when it is free), so a file
    // another instance wrote meanwhile is never replaced by defaults.
    qvxTextFile file(name);
    file.setEncoding(qvxTextEncoding_Utf16LE);
    errno = 0;
    if (!file.Create()) {
        const int error = errno;
        if (error == EEXIST || file.Exists())
            return true;
        QVX_LOG(QVX_LOG_WARNING, "Could not create %s (%s); the options keep their defaults", name.c_str(),
                strerror(error));
        return false;
    }
    file.AddLine(std::string("[") + kSection + "]");
    for (const qvxOptionDefault& option : kDefaults)
        file.AddLine(std::string(option.key) + " = " + option.text);
    const bool written = file.Write();
    forgetParsedOptions();
    if (!written)
        QVX_LOG(QVX_LOG_WARNING, "Could not write the default options to %s; they keep their defaults", name.c_str());
    return written;
}

void qvxOptions::closeOptions(qvxTextFile* file)
{
    delete file;
}

void qvxOptions::setOptionBool(const char* key, bool value)
{
    qvxTextFile* file = openOptions(true);
    writeOptionBool(file, key, value);
    closeOptions(file);
}

bool qvxOptions::getOptionBool(const char* key, bool def)
{
    const std::string name = path();
    const timespec start = fileClockNow();
    FileStamp stamp;
    if (!key || name.empty() || !stampOf(name, stamp))
        return def;   // no file: every read answers its default
    ParsedOptions& cache = parsed();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.valid || !(cache.stamp == stamp)) {
        // The stamp is taken before the file is read: what is read is at
        // least as new, and a change after it shows in the next stamp.
        cache.file.reset(openOptions(false));
        cache.values.clear();
        cache.stamp = stamp;
        cache.valid = before(stamp.modified, start) && before(stamp.changed, start);
    }
    auto found = cache.values.find(key);
    if (found == cache.values.end())
        found = cache.values.emplace(key, readOptionString(cache.file.get(), key, kMissing)).first;
    return boolFromText(found->second, def);
}

void qvxOptions::writeOptionBool(qvxTextFile* file, const char* key, bool value)
{
    writeOptionString(file, key, value ? "true" : "false");
}

void qvxOptions::writeOptionInt(qvxTextFile* file, const char* key, int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    writeOptionString(file, key, text);
}

bool qvxOptions::writeOptionString(qvxTextFile* file, const char* key, const char* text)
{
    if (!file || !key)
        return false;
    // Every other copy of the key goes, wherever it stands, so the line
    // written is the one every reader finds (also an earlier version, which
    // takes the first copy anywhere in the file). The file is written once,
    // by setValue, which refuses what would not read back (a key whose lines
    // can be section headers, too); then the lines are put back.
    std::vector<std::pair<std::string, int32_t>> lines;
    for (size_t i = 0; i < file->GetLineCount(); ++i)
        lines.emplace_back(file->GetLine(i), file->GetLineType(i));
    for (size_t i = file->GetLineCount(); i-- > 0;)
        if (qvxTextFile::isKeyValueLine(file->GetLine(i), key))
            file->RemoveLine(i);
    const bool written = file->setValue(kSection, key, text ? text : "", false);
    // Whichever file it was, what was parsed may no longer be what is stored.
    forgetParsedOptions();
    if (written)
        return true;
    file->Clear();
    for (const auto& [line, type] : lines)
        file->AddLine(line, type);
    return false;
}

bool qvxOptions::readOptionBool(qvxTextFile* file, const char* key, bool def)
{
    return boolFromText(readOptionString(file, key, kMissing), def);
}

int32_t qvxOptions::readOptionInt(qvxTextFile* file, const char* key, int32_t def)
{
    const std::string text = readOptionString(file, key, kMissing);
    if (text == kMissing)
        return def;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(value);
}

std::string qvxOptions::readOptionString(qvxTextFile* file, const char* key, const char* def)
{
    const std::string fallback = def ? def : "";
    if (!file || !key)
        return fallback;
    // Where writes put the key first; then anywhere, for files written by
    // hand or by earlier versions.
    std::string value;
    if (file->getValueInSection(kSection, key, false, value))
        return value;
    return file->getValue(key, fallback);
}
