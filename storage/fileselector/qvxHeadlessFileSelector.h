// The file selector where no GUI runs. It plays a user who picks the paths
// queued for it, in order, under the selector's rules: in open mode a path
// that names no existing file is passed over (the dialog would stay open);
// in save mode an existing file is confirmed with "Overwrite file?" and a
// No passes it over. With nothing (left) queued it answers as a user who
// cancels. It remembers every request, so that tests can check what the
// engine asked.
#pragma once

#include <string>
#include <vector>

#include "storage/fileselector/qvxFileSelectorInterface.h"

class qvxHeadlessFileSelector : public qvxFileSelectorInterface {
public:
    // What one selector was asked.
    struct Request {
        bool open = false;
        std::string title;
        std::string rootFolder;
        std::string startFolder;
        std::vector<std::string> extensions;
        std::string caption;
    };

    explicit qvxHeadlessFileSelector(const std::string& title);

    void showOpen(const std::string& rootFolder, const std::string& startFolder,
                  const std::vector<std::string>& extensions, const std::string& caption) override;
    void showSave(const std::string& rootFolder, const std::string& startFolder,
                  const std::vector<std::string>& extensions, const std::string& caption) override;
    int32_t ShowModal() override;
    std::string getPath() override { return m_path; }

    // Process-wide script: paths the next selectors pick, and the requests
    // made so far.
    static void queueAnswer(const std::string& path);
    static void clearAnswers();
    static std::vector<Request> requests();
    static void clearRequests();

private:
    void prepare(bool open, const std::string& rootFolder, const std::string& startFolder,
                 const std::vector<std::string>& extensions, const std::string& caption);

    Request m_request;    // what this selector was asked
    std::string m_path;   // the accepted choice; empty until one is
};
