/*
 * Answers file requests from a process-wide script instead of a dialog. showOpen and showSave
 * store the request in the selector and append a copy to the shared list; ShowModal then takes
 * queued paths from the front until one fits the mode. The queue and the list share one mutex,
 * while the request and the chosen path belong to the selector. Without an earlier show call
 * ShowModal works in save mode, the request's default.
 */
#include "storage/fileselector/qvxHeadlessFileSelector.h"

#include <deque>
#include <mutex>
#include <sys/stat.h>

#include "base/message/qvxMessage.h"

namespace {

struct Script {
    std::mutex lock;
    std::deque<std::string> answers;
    std::vector<qvxHeadlessFileSelector::Request> requests;
};

Script& script()
{
    // Built on first use, so it is ready even for a call made during static initialization
    // elsewhere.
    static Script s;
    return s;
}

bool isFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while folders and devices
    // do not.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

qvxHeadlessFileSelector::qvxHeadlessFileSelector(const std::string& title)
{
    m_request.title = title;
}

void qvxHeadlessFileSelector::prepare(bool open, const std::string& rootFolder, const std::string& startFolder,
                                      const std::vector<std::string>& extensions, const std::string& caption)
{
    m_request.open = open;
    m_request.rootFolder = rootFolder;
    m_request.startFolder = startFolder;
    m_request.extensions = extensions;
    m_request.caption = caption;
    std::lock_guard<std::mutex> lock(script().lock);
    script().requests.push_back(m_request);
}

void qvxHeadlessFileSelector::showOpen(const std::string& rootFolder, const std::string& startFolder,
                                       const std::vector<std::string>& extensions, const std::string& caption)
{
    prepare(true, rootFolder, startFolder, extensions, caption);
}

void qvxHeadlessFileSelector::showSave(const std::string& rootFolder, const std::string& startFolder,
                                       const std::vector<std::string>& extensions, const std::string& caption)
{
    prepare(false, rootFolder, startFolder, extensions, caption);
}

int32_t qvxHeadlessFileSelector::ShowModal()
{
    for (;;) {
        std::string candidate;
        {
            // Held only while one answer is taken, so the lock is free while the overwrite
            // question below waits.
            std::lock_guard<std::mutex> lock(script().lock);
            if (script().answers.empty())
                return 0;   // cancelled
            candidate = script().answers.front();
            script().answers.pop_front();
        }
        // A refused path has already left the queue, so the loop must end: with a folder and then
        // an existing file queued in open mode, the second is picked.
        if (m_request.open) {
            if (isFile(candidate)) {
                m_path = candidate;
                return 0;
            }
        } else if (!isFile(candidate) ||
                   qvxMessage(QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_ICON_QUESTION, "Overwrite file?") != QVX_MSG_NO) {
            m_path = candidate;
            return 0;
        }
    }
}

void qvxHeadlessFileSelector::queueAnswer(const std::string& path)
{
    std::lock_guard<std::mutex> lock(script().lock);
    script().answers.push_back(path);
}

void qvxHeadlessFileSelector::clearAnswers()
{
    std::lock_guard<std::mutex> lock(script().lock);
    script().answers.clear();
}

std::vector<qvxHeadlessFileSelector::Request> qvxHeadlessFileSelector::requests()
{
    std::lock_guard<std::mutex> lock(script().lock);
    return script().requests;
}

void qvxHeadlessFileSelector::clearRequests()
{
    std::lock_guard<std::mutex> lock(script().lock);
    script().requests.clear();
}
