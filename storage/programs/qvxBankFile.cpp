/*
 * Builds bank images in memory and reads bank and program files back record by record. A bank is
 * read with readHeader first, then nextHead followed by readData or skipData for each record; the
 * pending size carries a head's length to the call that consumes its data. qvxReadProgramFile runs
 * the same reader on a file that starts directly with a record head. The other functions make file
 * names from program names and compare or probe paths.
 */
#include "storage/programs/qvxBankFile.h"

#include <cstring>
#include <sys/stat.h>

#include "base/core/qvxAppPaths.h"

qvxBankHeader qvxMakeBankHeader(int32_t bankId, const std::string& name)
{
    qvxBankHeader header;
    std::memset(&header, 0, sizeof header);
    header.version = QVX_BANK_VERSION;
    header.bankId = bankId;
    qvxStringToFixedBuffer(name, header.name, QVX_BANK_NAME_SIZE);
    return header;
}

std::vector<uint8_t> qvxBankImage(const qvxBankHeader& header, const qvxBankPresetList* records)
{
    std::vector<uint8_t> image;
    // Summed first so the image is allocated once: two records with 100 and 0 data bytes give 1032
    // + 620 + 520 = 2172.
    size_t total = sizeof header;
    if (records)
        for (const qvxBankPreset& r : *records)
            total += sizeof r.head + r.data.size();
    image.reserve(total);
    qvxRecordWriter out(image);
    out.record(header);
    if (records) {
        for (const qvxBankPreset& r : *records) {
            // The head tells the size of what follows; it must be the data's.
            qvxBankPresetHead head = r.head;
            head.size = int32_t(r.data.size());
            out.record(head);
            out.bytes(r.data.data(), r.data.size());
        }
    }
    return image;
}

// ---------------------------------------------------------------- reader

qvxBankFileReader::qvxBankFileReader(const std::string& path) : m_file(path, qvxFile::modeRead)
{
    if (m_file.IsOpened()) {
        const wxFileOffset length = m_file.Length();
        // A failed length query counts as 0, which makes remaining() answer 0 and refuses any
        // record with data.
        m_length = length > 0 ? int64_t(length) : 0;
    }
}

int64_t qvxBankFileReader::remaining()
{
    if (!m_file.IsOpened())
        return 0;
    const wxFileOffset at = m_file.Tell();
    if (at < 0 || int64_t(at) > m_length)
        return 0;
    return m_length - int64_t(at);
}

bool qvxBankFileReader::readHeader(qvxBankHeader& header)
{
    std::memset(&header, 0, sizeof header);
    m_pendingSize = 0;
    if (m_file.read(&header, int32_t(sizeof header)) != int32_t(sizeof header))
        return false;
    return header.version == QVX_BANK_VERSION;
}

bool qvxBankFileReader::nextHead(qvxBankPresetHead& head)
{
    std::memset(&head, 0, sizeof head);
    m_pendingSize = 0;
    if (m_file.read(&head, int32_t(sizeof head)) != int32_t(sizeof head))
        return false;
    // Stored unchecked; readData and skipData test it before use.
    m_pendingSize = head.size;
    return true;
}

bool qvxBankFileReader::readData(std::vector<uint8_t>& data)
{
    data.clear();
    const int32_t n = m_pendingSize;
    // Cleared before the checks, so a repeated call sees size 0 and cannot consume the next
    // record's head as data.
    m_pendingSize = 0;
    if (n < 0 || int64_t(n) > remaining())
        return false;
    data.resize(size_t(n));
    return n == 0 || m_file.read(data.data(), n) == n;
}

bool qvxBankFileReader::skipData()
{
    const int32_t n = m_pendingSize;
    m_pendingSize = 0;
    // A seek past the end of a file can succeed, so the size is tested here and not left to the
    // seek's result.
    if (n < 0 || int64_t(n) > remaining())
        return false;
    return n == 0 || m_file.Seek(n, wxFromCurrent) != wxInvalidOffset;
}

// ---------------------------------------------------------------- exported programs

qvxProgramFileStatus qvxReadProgramFile(const std::string& path, qvxBankPresetHead& head, std::vector<uint8_t>& data)
{
    data.clear();
    qvxBankFileReader reader(path);
    if (!reader.isOpen())
        return qvxProgramFileStatus::cannotOpen;
    if (!reader.nextHead(head))
        return qvxProgramFileStatus::shortHead;
    if (head.index != QVX_PROGRAM_FILE_FORMAT)
        return qvxProgramFileStatus::wrongVersion;
    // A file without a chunk would delete the program it is imported over.
    if (head.size <= 0 || !reader.readData(data)) {
        // A short read leaves data already resized, so it is emptied before the failure is
        // reported.
        data.clear();
        return qvxProgramFileStatus::corrupt;
    }
    return qvxProgramFileStatus::ok;
}

// ---------------------------------------------------------------- names and paths

std::string qvxSafeFileNamePart(const std::string& name, size_t maxBytes)
{
    std::string safe = name;
    for (size_t i = 0; i < safe.size(); ++i) {
        // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and pass
        // the control character test below 0x20.
        const unsigned char c = static_cast<unsigned char>(safe[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            safe[i] = '_';
    }
    // Dots in runs of two or more ("..") become '_' as well.
    for (size_t i = 0; i < safe.size();) {
        size_t end = i;
        while (end < safe.size() && safe[end] == '.')
            ++end;
        // A single dot stays, so "a..b.c" becomes "a__b.c".
        if (end - i >= 2)
            for (size_t k = i; k < end; ++k)
                safe[k] = '_';
        i = end > i ? end : i + 1;
    }
    if (safe.size() > maxBytes) {
        // safe[cut] is the first byte dropped. With "abcé" (5 bytes) and a limit of 4 it is the
        // second byte of é, so cut backs up to 3 and "abc" remains.
        size_t cut = maxBytes;
        // Not inside a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xc0) == 0x80)
            --cut;
        safe.resize(cut);
    }
    return safe;
}

bool qvxPathIsInFolder(const std::string& path, const std::string& folder)
{
    std::string parent = path;
    qvxStripFileName(parent);
    std::string base = folder;
    // "/a/b//" compares as "/a/b", while a lone "/" is kept as the root. The comparison is purely
    // textual and resolves no links.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    return parent == base;
}

bool qvxPathExists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link also counts as existing.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}
