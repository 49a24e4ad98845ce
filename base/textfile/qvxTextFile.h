// A text file as a list of lines, each with its own line end, read in the
// encoding its byte-order mark (or its pattern of zero bytes) shows and
// written back in the same encoding through a temporary file. On top of the
// lines: ini-style "key = value" lines under "[section]" headers.
//
// Lines are UTF-8 in memory. The operation names follow the window
// library's text-file class so code that reads lines looks the same.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

enum qvxTextFileType : int32_t {
    qvxTextFileType_None = 0,   // last line without a line end
    qvxTextFileType_Unix = 1,   // LF
    qvxTextFileType_Dos = 2,    // CR LF
    qvxTextFileType_Mac = 3     // CR
};

enum qvxTextEncoding : int32_t {
    qvxTextEncoding_Ansi = 0,      // single bytes, ISO 8859-1, no mark
    qvxTextEncoding_Utf8 = 1,      // EF BB BF
    qvxTextEncoding_Utf16BE = 2,   // FE FF
    qvxTextEncoding_Utf16LE = 3,   // FF FE
    qvxTextEncoding_Utf32BE = 4,   // 00 00 FE FF
    qvxTextEncoding_Utf32LE = 5    // FF FE 00 00
};

class qvxTextFile {
public:
    explicit qvxTextFile(const std::string& name = std::string());
    virtual ~qvxTextFile();

    // Whether a file exists at the name.
    bool Exists() const;
    // Reads the whole file (its encoding replaces the one set); false when it
    // cannot be opened or read, the object then has no lines.
    bool Open();
    bool Open(const std::string& name);
    // Creates an empty file, only when none exists.
    bool Create();
    bool Create(const std::string& name);
    // Writes every line through a temporary file renamed over the target.
    // type 0 writes each line's own line end. Refused (false) unless the file
    // was opened or created: an unreadable file is never overwritten; refused
    // too when the bytes would be detected as another encoding than the one
    // set (a file without a mark beginning with zero bytes).
    bool Write(int32_t type = qvxTextFileType_None);
    // Forgets the lines.
    bool Close();
    bool IsOpened() const { return m_opened; }
    const std::string& GetName() const { return m_name; }

    size_t GetLineCount() const { return m_lines.size(); }
    const std::string& GetLine(size_t n) const { return m_lines[n]; }
    int32_t GetLineType(size_t n) const { return m_types[n]; }
    void AddLine(const std::string& text, int32_t type = qvxTextFileType_Dos);
    void InsertLine(const std::string& text, size_t n, int32_t type = qvxTextFileType_Dos);
    void RemoveLine(size_t n);
    void Clear();

    int32_t getEncoding() const { return m_encoding; }
    // Set before a new file is created; reading replaces it.
    void setEncoding(int32_t code) { m_encoding = code; }

    // The value of the first "key = value" line with that key anywhere in the
    // file (sections are not looked at); def when there is none.
    std::string getValue(const std::string& key, const std::string& def) const;
    // Every key's value as getValue gives it (the first "key = value" line of
    // the key anywhere), gathered in one pass: a reader that asks for many
    // keys asks this once instead of scanning the lines for each.
    std::unordered_map<std::string, std::string> getValues() const;
    // Whether the line is a "key = value" line of that key (as the lookups
    // read it: trimmed key and value, both non-empty).
    static bool isKeyValueLine(const std::string& line, const std::string& key);
    // The value of key inside section (anywhere when section is empty).
    // stripQuotes takes one '"' off each end. False (value empty) when missing.
    bool getValueInSection(const std::string& section, const std::string& key, bool stripQuotes,
                           std::string& value) const;
    // Puts "key = value" at the top of the section (appending the section at
    // the end of the file when it is missing), or with remove takes the key
    // out, and writes the file. True when something was put or removed and the
    // file was written. Refused (false, nothing changed) when the line would
    // not read back as written: line ends or invalid UTF-8 in any text, text
    // the file's encoding cannot hold, an empty key, a key with '=' or white
    // space at an end or '[' at its start (its lines can be section headers
    // too), a new line that reads as a section header, a section whose
    // header reads as a key line. An empty value reads as no value.
    bool setValue(const std::string& section, const std::string& key, const std::string& value, bool remove);

    // Decodes bytes as read from a file (detection included) into lines;
    // exposed for tests of the reader.
    void readFromBytes(const std::string& bytes);
    // The bytes Write would put into the file.
    std::string toBytes(int32_t type) const;

private:
    std::string m_name;                // path of the file
    std::vector<std::string> m_lines;  // UTF-8 texts, file order
    std::vector<int32_t> m_types;      // line end of each line
    int32_t m_encoding = qvxTextEncoding_Ansi;
    bool m_opened = false;             // read or created successfully
};
