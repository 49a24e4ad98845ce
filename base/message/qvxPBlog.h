// The HTML session log: the log library's (wxLog) active target while
// logging is on. Every entry is appended to the page as one small table,
// unbuffered, so the page holds every entry up to an abnormal end; only a
// page whose destructor ran carries the closing line. The page is a regular
// file opened once without waiting: a FIFO or a device at its path leaves
// the program without a log, never stopped.
#pragma once

#include <wx/log.h>

#include <cstdint>
#include <string>

class qvxPBlog : public wxLog {
public:
    // While logging is on, claims the page at path (or, while another
    // running program of ours writes that one, "<name>-2.htm" and on), empties
    // it, writes its head ("<title> session log") and opens its outer table;
    // otherwise deletes the last session's page unless another program
    // writes it.
    qvxPBlog(const char* title, const std::string& path);
    ~qvxPBlog() override;

    // Appends a finished row (from qvxLog).
    void writeRow(const std::string& row);
    // The session file's absolute, normalised path.
    const std::string& path() const { return m_path; }
    // Whether the page was claimed and rows reach it.
    bool writing() const { return m_lockFd >= 0; }

protected:
    // The log library's own entries (levels 1 to 7: wxError ... wxTrace).
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    std::string m_path;    // session file
    int m_lockFd = -1;     // the page, appended to and locked while this program writes it
};

// Hands a finished row to the session log when there is one and the log
// library's level filter lets the level pass.
void qvxPBlogWriteRow(uint32_t level, const std::string& row);
