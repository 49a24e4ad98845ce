// The shared-bitmap table: each skin image file is loaded once and handed to
// every user that asks for its name; the last release deletes it.
#include "widgets/bitmaps/qvxBitmap.h"

#include "base/message/qvxLog.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"

#include <mutex>
#include <vector>

namespace {

struct SharedEntry {
    qvxBitmap* bitmap;   // owned; never null in the table
    int32_t count;       // users holding it
    wxString name;       // as the first user gave it
};

// Held for a whole get or release, the load of a new image included, so two
// requests for one new name load it once.
std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<SharedEntry>& table()
{
    static std::vector<SharedEntry> entries;
    return entries;
}

// Single-byte characters compared through lower case; nothing else is
// normalised (two spellings of one path are two keys).
bool sameName(const wxString& a, const wxString& b)
{
    if (a.length() != b.length())
        return false;
    for (size_t i = 0; i < a.length(); ++i) {
        wxUniChar ca = a[i], cb = b[i];
        if (ca == cb)
            continue;
        if (ca.GetValue() > 255 || cb.GetValue() > 255)
            return false;
        if (tolower(int(ca.GetValue())) != tolower(int(cb.GetValue())))
            return false;
    }
    return true;
}

}  // namespace

qvxBitmap* qvxBitmap::getSharedBitmap(const wxString& name)
{
    std::lock_guard<std::mutex> hold(tableLock());
    for (SharedEntry& e : table()) {
        if (sameName(e.name, name)) {
            ++e.count;
            QVX_LOG(QVX_LOG_STATUS, "Incremented shared bitmap");
            return e.bitmap;
        }
    }
    QVX_LOG(QVX_LOG_STATUS, "Loading new shared bitmap");
    auto* bitmap = new qvxBitmap(name, kAnyType);
    if (!bitmap->isUsable()) {
        QVX_LOG(QVX_LOG_ERROR, "Loading of shared bitmap failed");
        // Shared images are a skin's own: a GUI being built names it in its message.
        qvxCollectMissingSkinFile(name.utf8_string());
        delete bitmap;
        return nullptr;
    }
    QVX_LOG(QVX_LOG_STATUS, "Loaded shared bitmap");
    table().push_back({bitmap, 1, name});
    return bitmap;
}

void qvxBitmap::releaseSharedBitmap(qvxBitmap* bitmap)
{
    if (!bitmap)
        return;
    std::lock_guard<std::mutex> hold(tableLock());
    auto& entries = table();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->bitmap != bitmap)
            continue;
        --it->count;
        QVX_LOG(QVX_LOG_STATUS, "Decremented shared bitmap");
        if (it->count == 0) {
            delete it->bitmap;
            entries.erase(it);
            QVX_LOG(QVX_LOG_STATUS, "Deleted shared bitmap");
        }
        return;
    }
    QVX_LOG(QVX_LOG_ERROR, "Unknown shared bitmap");
}
