/*
 * Looks up the title and category of a module kind, and collects the lettered names until they are
 * written out. The registry and the list of notes are function-local statics, filled on first use
 * and kept for the rest of the run. Notes pile up in call order, so writeLettering has to come
 * after the last noteLettering.
 */
#include "tools/qvxSkinGen/qvxSkinNames.h"

#include "tools/qvxSkinGen/qvxModuleTexts.h"
#include "CorvaneTrion/engine/CvxModuleRegistry.h"

#include <fstream>
#include <vector>

namespace qvxSkin {

namespace {

struct Registry {
    std::vector<MODULE_CORE_INFO> kinds;
    std::vector<MODULE_CATEGORY_INFO> categories;
    Registry()
    {
        CvxLoadModuleCores(kinds);
        CvxLoadModuleCategories(categories);
    }
};

const Registry& registry()
{
    static const Registry r;
    return r;
}

std::vector<std::string>& notes()
{
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

wxString kindTitle(const std::string& kind)
{
    const qvxModuleText* text = qvxFindModuleText(kind);
    return wxString::FromUTF8(text ? text->name : kind.c_str());
}

wxString kindCategory(const std::string& kind)
{
    const Registry& r = registry();
    for (const MODULE_CORE_INFO& core : r.kinds) {
        if (core.sname != kind)
            continue;
        for (const MODULE_CATEGORY_INFO& c : r.categories)
            if (c.category == core.category)
                return wxString::FromUTF8(c.name.c_str());
        // The first matching core decides: if its category is not listed, the result is empty, as
        // for an unknown kind.
        break;
    }
    return wxString();
}

void noteLettering(const std::string& kind, const wxString& picture, const wxString& title, const wxString& category)
{
    notes().push_back(kind + "\t" + std::string(picture.utf8_str()) + "\t" + std::string(title.utf8_str()) + "\t" +
                      std::string(category.utf8_str()));
}

bool writeLettering(const wxString& path)
{
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    for (const std::string& line : notes())
        out << line << "\n";
    out.close();
    // Closing first flushes the buffer, so a failed open, write or flush shows in the stream's
    // state.
    return bool(out);
}

}  // namespace qvxSkin
