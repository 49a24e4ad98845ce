#include "base/textfile/qvxTextFile.h"
#include "platform/qvxText.h"

#include "base/core/qvxFile.h"
#include "platform/qvxStoredFileOpen.h"
#include "base/message/qvxLog.h"
#include "base/core/qvxUtf.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "key = value": an '=' after the first character, key and value non-empty.
bool splitKeyValue(const std::string& line, std::string& key, std::string& value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = qvxTrim(line.substr(0, eq));
    value = qvxTrim(line.substr(eq + 1));
    return !key.empty() && !value.empty();
}

bool isKeyLine(const std::string& line, const std::string& key)
{
    std::string k, v;
    return splitKeyValue(line, k, v) && k == key;
}

bool isSectionHeader(const std::string& line)
{
    std::string t = qvxTrim(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// Text a line can hold and the file's encoding store as it is: valid UTF-8
// without line ends, and in single-byte files nothing above U+00FF.
bool isStorable(const std::string& text, int32_t encoding)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    const std::u32string points = qvxUtf8ToUtf32(text);
    if (qvxUtf32ToUtf8(points) != text)
        return false;
    if (encoding == qvxTextEncoding_Ansi)
        for (char32_t c : points)
            if (c > 0xff)
                return false;
    return true;
}

std::u32string decode(const std::string& bytes, size_t start, int32_t encoding)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    switch (encoding) {
    case qvxTextEncoding_Utf8:
        return qvxUtf8ToUtf32(bytes.substr(start));
    case qvxTextEncoding_Utf16BE:
    case qvxTextEncoding_Utf16LE: {
        const bool be = encoding == qvxTextEncoding_Utf16BE;
        auto unit = [&](size_t i) { return be ? char32_t(p[i] << 8 | p[i + 1]) : char32_t(p[i + 1] << 8 | p[i]); };
        size_t i = start;
        for (; i + 2 <= n; i += 2) {
            char32_t u = unit(i);
            if (u >= 0xd800 && u <= 0xdbff && i + 4 <= n) {
                char32_t low = unit(i + 2);
                if (low >= 0xdc00 && low <= 0xdfff) {
                    out += 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                    i += 2;
                    continue;
                }
            }
            out += (u >= 0xd800 && u <= 0xdfff) ? QVX_REPLACEMENT_CHARACTER : u;
        }
        if (i < n)
            out += QVX_REPLACEMENT_CHARACTER;   // a truncated last unit
        return out;
    }
    case qvxTextEncoding_Utf32BE:
    case qvxTextEncoding_Utf32LE: {
        const bool be = encoding == qvxTextEncoding_Utf32BE;
        size_t i = start;
        for (; i + 4 <= n; i += 4) {
            char32_t c = be ? (char32_t(p[i]) << 24 | char32_t(p[i + 1]) << 16 | char32_t(p[i + 2]) << 8 | p[i + 3])
                            : (char32_t(p[i + 3]) << 24 | char32_t(p[i + 2]) << 16 | char32_t(p[i + 1]) << 8 | p[i]);
            out += (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) ? QVX_REPLACEMENT_CHARACTER : c;
        }
        if (i < n)
            out += QVX_REPLACEMENT_CHARACTER;
        return out;
    }
    default:   // ISO 8859-1: every byte is its own code point
        for (size_t i = start; i < n; ++i)
            out += char32_t(p[i]);
        return out;
    }
}

void encode(std::string& out, const std::u32string& text, int32_t encoding)
{
    for (char32_t c : text) {
        switch (encoding) {
        case qvxTextEncoding_Utf8:
            qvxAppendUtf8(out, c);
            break;
        case qvxTextEncoding_Utf16BE:
        case qvxTextEncoding_Utf16LE: {
            const bool be = encoding == qvxTextEncoding_Utf16BE;
            auto put = [&](char32_t u) {
                out += char(be ? u >> 8 : u & 0xff);
                out += char(be ? u & 0xff : u >> 8);
            };
            if (c >= 0x10000) {
                put(0xd800 + ((c - 0x10000) >> 10));
                put(0xdc00 + ((c - 0x10000) & 0x3ff));
            } else {
                put(c);
            }
            break;
        }
        case qvxTextEncoding_Utf32BE:
            out += char(c >> 24), out += char(c >> 16), out += char(c >> 8), out += char(c);
            break;
        case qvxTextEncoding_Utf32LE:
            out += char(c), out += char(c >> 8), out += char(c >> 16), out += char(c >> 24);
            break;
        default:   // ISO 8859-1 holds nothing above U+00FF
            out += char(c <= 0xff ? c : '?');
        }
    }
}

std::string byteOrderMark(int32_t encoding)
{
    switch (encoding) {
    case qvxTextEncoding_Utf8: return std::string("\xef\xbb\xbf", 3);
    case qvxTextEncoding_Utf16BE: return std::string("\xfe\xff", 2);
    case qvxTextEncoding_Utf16LE: return std::string("\xff\xfe", 2);
    case qvxTextEncoding_Utf32BE: return std::string("\0\0\xfe\xff", 4);
    case qvxTextEncoding_Utf32LE: return std::string("\xff\xfe\0\0", 4);
    default: return std::string();
    }
}

// The encoding the first four bytes show (a byte beyond the end counts as
// 0), where the text begins, and the message that says so.
struct Detected {
    int32_t encoding;
    size_t start;
    const char* message;
};

Detected detectEncoding(const std::string& bytes)
{
    auto byteAt = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned b0 = byteAt(0), b1 = byteAt(1), b2 = byteAt(2), b3 = byteAt(3);
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0xfe && b3 == 0xff)
        return {qvxTextEncoding_Utf32BE, 4, "File is aparently UTF32BE"};
    if (b0 == 0xff && b1 == 0xfe && b2 == 0x00 && b3 == 0x00)
        return {qvxTextEncoding_Utf32LE, 4, "File is aparently UTF32LE"};
    if (b0 == 0xfe && b1 == 0xff)
        return {qvxTextEncoding_Utf16BE, 2, "File is aparently UTF16BE"};
    if (b0 == 0 && b1 != 0 && b2 == 0 && b3 != 0)
        return {qvxTextEncoding_Utf16BE, 0, "File is aparently UTF16BE (no header!)"};
    if (b0 == 0xff && b1 == 0xfe)
        return {qvxTextEncoding_Utf16LE, 2, "File is aparently UTF16LE"};
    if (b0 != 0 && b1 == 0 && b2 != 0 && b3 == 0)
        return {qvxTextEncoding_Utf16LE, 0, "File is aparently UTF16LE (no header!)"};
    if (b0 == 0xef && b1 == 0xbb && b2 == 0xbf)
        return {qvxTextEncoding_Utf8, 3, "File is aparently UTF8"};
    return {qvxTextEncoding_Ansi, 0, "File is aparently ANSI"};
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = qvxOpenStoredFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    bytes.clear();
    // Read in one piece of the size the file has now, and in blocks past it
    // should it grow meanwhile: a long file costs a few calls, not one per
    // kilobyte.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(size_t(info.st_size));
    std::vector<char> block(std::max<size_t>(bytes.capacity(), 1024) + 1);
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(block.data(), size_t(got));
    }
    ::close(fd);
    return true;
}

}  // namespace

qvxTextFile::qvxTextFile(const std::string& name) : m_name(name) {}

qvxTextFile::~qvxTextFile() = default;

bool qvxTextFile::Exists() const
{
    struct stat st;
    return !m_name.empty() && stat(m_name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool qvxTextFile::Open(const std::string& name)
{
    m_name = name;
    return Open();
}

bool qvxTextFile::Open()
{
    Clear();
    m_opened = false;
    std::string bytes;
    if (m_name.empty() || !readWholeFile(m_name, bytes))
        return false;
    readFromBytes(bytes);
    m_opened = true;
    return true;
}

bool qvxTextFile::Create(const std::string& name)
{
    m_name = name;
    return Create();
}

bool qvxTextFile::Create()
{
    if (m_name.empty() || Exists())
        return false;
    int fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    m_opened = true;
    return true;
}

bool qvxTextFile::Close()
{
    Clear();
    m_opened = false;
    return true;
}

void qvxTextFile::AddLine(const std::string& text, int32_t type)
{
    m_lines.push_back(text);
    m_types.push_back(type);
}

void qvxTextFile::InsertLine(const std::string& text, size_t n, int32_t type)
{
    if (n > m_lines.size())
        n = m_lines.size();
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(n), text);
    m_types.insert(m_types.begin() + std::ptrdiff_t(n), type);
}

void qvxTextFile::RemoveLine(size_t n)
{
    if (n >= m_lines.size())
        return;
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(n));
    m_types.erase(m_types.begin() + std::ptrdiff_t(n));
}

void qvxTextFile::Clear()
{
    m_lines.clear();
    m_types.clear();
}

void qvxTextFile::readFromBytes(const std::string& bytes)
{
    Clear();
    auto byteAt = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned b0 = byteAt(0), b1 = byteAt(1), b2 = byteAt(2), b3 = byteAt(3);
    QVX_LOG(QVX_LOG_VERBOSE, "First 4 bytes in file: 0x%02x 0x%02x 0x%02x 0x%02x", b0, b1, b2, b3);

    const Detected detected = detectEncoding(bytes);
    QVX_LOG(QVX_LOG_VERBOSE, "%s", detected.message);
    m_encoding = detected.encoding;
    size_t start = detected.start;
    if (start > bytes.size())
        start = bytes.size();

    const std::u32string text = decode(bytes, start, m_encoding);
    std::u32string pending;
    char32_t previous = 0;
    auto endLine = [&](int32_t type) {
        AddLine(qvxUtf32ToUtf8(pending), type);
        pending.clear();
    };
    for (char32_t c : text) {
        if (c == '\n') {
            endLine(previous == '\r' ? qvxTextFileType_Dos : qvxTextFileType_Unix);
        } else if (previous == '\r') {
            // A lone CR ended the line; this character (a second CR too)
            // begins the next one.
            endLine(qvxTextFileType_Mac);
            if (c != '\r')
                pending += c;
        } else if (c != '\r') {
            pending += c;
        }
        previous = c;
    }
    // A CR at the very end still ends its line, so the file writes back the same.
    if (previous == '\r')
        endLine(qvxTextFileType_Mac);
    else if (!pending.empty())
        endLine(qvxTextFileType_None);
}

std::string qvxTextFile::toBytes(int32_t type) const
{
    std::string out = byteOrderMark(m_encoding);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::u32string text = qvxUtf8ToUtf32(m_lines[i]);
        switch (type != qvxTextFileType_None ? type : m_types[i]) {
        case qvxTextFileType_Unix: text += U"\n"; break;
        case qvxTextFileType_Dos: text += U"\r\n"; break;
        case qvxTextFileType_Mac: text += U"\r"; break;
        default: break;
        }
        encode(out, text, m_encoding);
    }
    return out;
}

bool qvxTextFile::Write(int32_t type)
{
    if (m_name.empty())
        return false;   // no file to write (no data folder: reported where the path was made)
    bool written = false;
    if (m_opened) {
        std::string target = m_name;
        if (target.front() != '/') {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd))
                target = std::string(cwd) + "/" + target;
        }
        const std::string bytes = toBytes(type);
        // Without a mark, what the text begins with decides how the file is
        // read next time: text that would read back in another encoding is
        // not written, so the old file stays readable as it was.
        if (detectEncoding(bytes).encoding != m_encoding)
            QVX_LOG(QVX_LOG_ERROR, "%s would not read back in its encoding %d; not written", m_name.c_str(),
                    m_encoding);
        else
            written = qvxWriteFileReplacing(target, bytes.data(), bytes.size());
    }
    if (!written)
        wxLogError("can't write buffer '%s' to disk.", wxString::FromUTF8(m_name));
    return written;
}

bool qvxTextFile::isKeyValueLine(const std::string& line, const std::string& key)
{
    return isKeyLine(line, key);
}

std::string qvxTextFile::getValue(const std::string& key, const std::string& def) const
{
    std::string k, v;
    for (const std::string& line : m_lines)
        if (splitKeyValue(line, k, v) && k == key)
            return v;
    return def;
}

std::unordered_map<std::string, std::string> qvxTextFile::getValues() const
{
    std::unordered_map<std::string, std::string> values;
    std::string k, v;
    for (const std::string& line : m_lines)
        if (splitKeyValue(line, k, v))
            values.emplace(k, v);   // a later line of the same key changes nothing
    return values;
}

bool qvxTextFile::getValueInSection(const std::string& section, const std::string& key, bool stripQuotes,
                                    std::string& value) const
{
    value.clear();
    bool inSection = false;
    std::string k, v;
    for (const std::string& line : m_lines) {
        if ((inSection || section.empty()) && splitKeyValue(line, k, v) && k == key) {
            if (stripQuotes) {
                v = qvxTrim(v);
                if (!v.empty() && v.back() == '"')
                    v.pop_back();
                if (!v.empty() && v.front() == '"')
                    v.erase(0, 1);
            }
            value = v;
            return true;
        }
        if (!section.empty() && isSectionHeader(line)) {
            inSection = qvxEqualNoCase(line, "[" + section + "]");
            if (inSection)
                QVX_LOG(QVX_LOG_VERBOSE, "Found our section %s", section.c_str());
            else
                QVX_LOG(QVX_LOG_VERBOSE, "Found other section %s", section.c_str());
        }
    }
    return false;
}

bool qvxTextFile::setValue(const std::string& section, const std::string& key, const std::string& value,
                           bool remove)
{
    const std::string newLine = key + " = " + value;
    const std::string header = "[" + section + "]";
    // Refused before anything changes: what would not read back as written
    // (a key the reader trims or splits differently, a line end that makes
    // two lines, a new line or header the reader takes for something else)
    // would change other keys or lose this one. A key beginning with '[' has
    // lines that can read as section headers too: removing such a line would
    // move the keys below it into another section.
    std::string k, v;
    if (!isStorable(section, m_encoding) || !isStorable(key, m_encoding) || !isStorable(value, m_encoding) ||
        key.empty() || key.front() == '[' || qvxTrim(key) != key || key.find('=') != std::string::npos ||
        (!remove && isSectionHeader(newLine)) || (!section.empty() && splitKeyValue(header, k, v))) {
        QVX_LOG(QVX_LOG_ERROR, "Refusing to set key \"%s\" in section \"%s\": it would not read back",
                key.c_str(), section.c_str());
        return false;
    }
    const std::vector<std::string> oldLines = m_lines;
    const std::vector<int32_t> oldTypes = m_types;
    // A line appended after an unterminated last line would be glued to it:
    // that line first gets the line end the file uses.
    auto endLastLine = [&]() {
        if (m_types.empty() || m_types.back() != qvxTextFileType_None)
            return;
        int32_t type = qvxTextFileType_Dos;
        for (int32_t t : m_types)
            if (t != qvxTextFileType_None) {
                type = t;
                break;
            }
        m_types.back() = type;
    };
    bool changed = false;
    bool found = false;
    bool inserted = remove;   // with remove nothing is ever inserted
    size_t insertAt = 0;

    auto walk = [&]() {
        bool inSection = false;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (section.empty()) {
                if (!inserted) {
                    InsertLine(newLine, 0, qvxTextFileType_Dos);
                    inserted = changed = true;
                    continue;
                }
                if (isKeyLine(m_lines[i], key)) {
                    RemoveLine(i);
                    changed = true;
                    return;
                }
                continue;
            }
            if (qvxEqualNoCase(m_lines[i], header)) {
                QVX_LOG(QVX_LOG_VERBOSE, "Found section %s", section.c_str());
                found = inSection = true;
                insertAt = i + 1;
                continue;
            }
            if (!inSection)
                continue;
            if (!inserted) {
                InsertLine(newLine, i, qvxTextFileType_Dos);
                inserted = changed = true;
                continue;
            }
            if (isSectionHeader(m_lines[i])) {
                inSection = false;
                continue;
            }
            if (isKeyLine(m_lines[i], key)) {
                RemoveLine(i);
                changed = true;
                return;
            }
        }
    };

    walk();
    if (section.empty() && !inserted) {
        AddLine(newLine, qvxTextFileType_Dos);   // an empty file: nothing to walk
        changed = true;
    } else if (!changed && !remove) {
        if (!found) {
            QVX_LOG(QVX_LOG_VERBOSE, "Inserting Section %s", header.c_str());
            endLastLine();
            AddLine(header, qvxTextFileType_Dos);
            walk();
        }
        if (found && !inserted) {
            if (insertAt == m_lines.size())
                endLastLine();
            InsertLine(newLine, insertAt, qvxTextFileType_Dos);
            changed = true;
        }
    }
    const bool written = Write(qvxTextFileType_None);
    if (!written) {
        // The lines stay what the file holds, so a later write adds nothing
        // that this one failed to store.
        m_lines = oldLines;
        m_types = oldTypes;
    }
    return (changed || remove) && written;
}
