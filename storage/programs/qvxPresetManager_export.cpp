// The bank manager's export and import: banks as copies of their files,
// programs as program files, bank files from anywhere under a new id, and
// the whole bank image for a host.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "base/core/qvxAppPaths.h"
#include "storage/programs/qvxPresetManager.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Longest file name most file systems take, in bytes.
constexpr size_t QVX_FILE_NAME_MAX = 255;

// The whole file at path; false when it cannot be read whole.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    data.clear();
    qvxFile file(path, qvxFile::modeRead);
    int32_t size = 0;
    uint8_t* bytes = file.readAll(size);
    if (!bytes)
        return false;
    // readAll leaves this function owning the array, so it is copied into data and freed with
    // delete[].
    data.assign(bytes, bytes + size);
    delete[] bytes;
    return true;
}

}  // namespace

// The whole image is in memory before the destination is touched, so a missing, unreadable or
// empty bank file leaves an existing destination as it was.
bool qvxPresetManager::exportBank(int32_t bank, const std::string& destination)
{
    QVX_SCOPE("qvxPresetManager::exportBank");
    Guard lock(qvxPresetManagerLock());
    std::vector<uint8_t> image;
    if (!getBankContent(bank, image))
        return false;
    return qvxWriteFileReplacing(destination, image.data(), image.size());
}

bool qvxPresetManager::exportPresetsInBank(int32_t bank, const std::string& prefix, const std::string& extension)
{
    QVX_SCOPE("qvxPresetManager::exportPresetsInBank");
    Guard lock(qvxPresetManagerLock());
    std::string folder = prefix;
    qvxStripFileName(folder);
    // The prefix's last component ("Live_" of "x/Live_") begins every file name.
    const size_t slash = prefix.find_last_of("/\\");
    const std::string prefixName = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    for (const qvxCachedPresetName& program : getCachedPresetNames(bank)) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d_", int(program.index));
        const std::string fixed = prefixName + number + "." + extension;
        // What is left of the 255 bytes for the program name. With prefix name "Live_", number
        // "07_" and extension "prg", fixed is 12 bytes long and room is 243. An index of 100 or
        // more prints three digits and leaves one byte less.
        const size_t room = fixed.size() < QVX_FILE_NAME_MAX ? QVX_FILE_NAME_MAX - fixed.size() : 0;
        const std::string path = prefix + number + qvxSafeFileNamePart(program.name, room) + "." + extension;
        // The program name comes from a bank file, so the finished path is checked against the
        // folder; a path outside it costs this one program only.
        if (!qvxPathIsInFolder(path, folder)) {
            QVX_LOG(QVX_LOG_WARNING, "Program %d not exported: %s is outside the chosen folder", program.index,
                    path.c_str());
            continue;
        }
        exportPreset(bank, program.index, path);
    }
    return true;
}

bool qvxPresetManager::exportPreset(int32_t bank, int32_t index, const std::string& destination)
{
    QVX_SCOPE("qvxPresetManager::exportPreset");
    Guard lock(qvxPresetManagerLock());
    std::vector<uint8_t> data;
    qvxBankPresetHead head{};
    if (!getPresetContent(bank, index, data, &head) || head.size != int32_t(data.size()))
        return false;
    // In a program file the index field holds the format marker in place of the program's position
    // in its bank.
    head.index = QVX_PROGRAM_FILE_FORMAT;
    std::vector<uint8_t> file;
    file.reserve(sizeof head + data.size());
    qvxRecordWriter out(file);
    out.record(head);
    out.bytes(data.data(), data.size());
    return qvxWriteFileReplacing(destination, file.data(), file.size());
}

int32_t qvxPresetManager::importBank(const std::string& source)
{
    QVX_SCOPE("qvxPresetManager::importBank");
    // Held from the search for an id until the cache is rebuilt, so no other engine can take the
    // same id in between. The failure paths unlock it before they show a message box.
    std::unique_lock<std::recursive_mutex> lock(qvxPresetManagerLock());
    // The search asks the disk, not the cache, so the file of a damaged bank counts as taken too.
    // With first writable id 1 and files for 1 and 2, the new id is 3.
    int32_t id = std::max(m_firstWritableBankID, int32_t(0));
    while (id <= QVX_BANK_MAX_ID && qvxPathExists(getBankFileName(id)))
        ++id;
    if (id > QVX_BANK_MAX_ID) {
        lock.unlock();
        QVX_LOG(QVX_LOG_ERROR, "No bank id is free to import %s", source.c_str());
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "The bank was not imported: all %d bank numbers are in use.\n"
                   "Delete a bank you no longer need first.",
                   int(QVX_BANK_MAX_ID + 1));
        return -1;
    }
    qvxBankHeader header;
    qvxBankPresetList records;
    if (!readBank(source, header, &records))
        return -1;
    header.bankId = id;
    const std::string path = getBankFileName(id);
    const bool written = writeBank(path, header, &records);
    // Saved before buildCache, whose own file work can change errno.
    const int error = errno;
    buildCache();
    // checkBankID answers from the cache, so it must follow buildCache; it confirms that the new
    // file reads back as a valid bank.
    if (!written || !checkBankID(id)) {
        QVX_LOG(QVX_LOG_ERROR, "Bank %s could not be imported as bank %d", source.c_str(), id);
        lock.unlock();
        if (!written)
            tellNotWritten("The bank was not imported", path, error);
        return -1;
    }
    return id;
}

bool qvxPresetManager::getBankContent(int32_t bank, std::vector<uint8_t>& data)
{
    Guard lock(qvxPresetManagerLock());
    const std::string path = getBankFileName(bank);
    // A missing file never reaches readWholeFile, so data must be cleared here for that case.
    if (!qvxPathExists(path) || !readWholeFile(path, data)) {
        data.clear();
        return false;
    }
    return !data.empty();
}
