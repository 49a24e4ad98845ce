#include "gui/modulepanel/qvxSkinResource.h"

#include "base/core/qvxFile.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <vector>

namespace {

// The toolkit reads "\x" as an escape and steps over x; a text whose last
// backslash escapes nothing has it step over the terminating zero.
bool endsInLoneBackslash(const wxString& text)
{
    size_t run = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '\\'; ++it)
        ++run;
    return run % 2 == 1;
}

// Whether an object is read by one of the toolkit's own handlers (they run
// its text reader over their properties); our controls read theirs as they
// stand, so a folder such as "skins\" stays valid there.
bool toolkitObject(const wxXmlNode* node)
{
    return node->GetName() == "object" && node->GetAttribute("class").StartsWith("wx");
}

// The properties of every toolkit object, without recursion: a damaged
// file may nest deeper than the stack allows.
bool textsReadable(const wxXmlNode* root)
{
    std::vector<const wxXmlNode*> objects{root};
    while (!objects.empty()) {
        const wxXmlNode* object = objects.back();
        objects.pop_back();
        const bool checked = toolkitObject(object);
        for (const wxXmlNode* child = object->GetChildren(); child; child = child->GetNext()) {
            if (child->GetType() != wxXML_ELEMENT_NODE)
                continue;
            if (child->GetName() == "object" || child->GetName() == "object_ref") {
                objects.push_back(child);
                continue;
            }
            if (!checked)
                continue;
            // A property's text, and the items of list properties.
            std::vector<const wxXmlNode*> texts{child};
            while (!texts.empty()) {
                const wxXmlNode* property = texts.back();
                texts.pop_back();
                for (const wxXmlNode* t = property->GetChildren(); t; t = t->GetNext()) {
                    if ((t->GetType() == wxXML_TEXT_NODE || t->GetType() == wxXML_CDATA_SECTION_NODE) &&
                        endsInLoneBackslash(t->GetContent()))
                        return false;
                    if (t->GetType() == wxXML_ELEMENT_NODE)
                        texts.push_back(t);
                }
            }
        }
    }
    return true;
}

}  // namespace

bool qvxLoadSkinResource(wxXmlResource& resources, const wxString& path)
{
    // Opened as the skin's images are: a FIFO or a device at the path is
    // refused like a missing file instead of holding the start.
    qvxFile file(path.utf8_string(), qvxFile::modeRead);
    wxFileInputStream stream(file);
    auto doc = std::make_unique<wxXmlDocument>();
    if (!stream.IsOk() || !doc->Load(stream) || !doc->IsOk() || !doc->GetRoot() || !textsReadable(doc->GetRoot()))
        return false;
    // Recorded under the name Unload(path) looks for: the file's absolute
    // URL, as the resource object's own Load records it.
    wxFileName name(path);
    name.MakeAbsolute();
    // The resource object owns the document from here on.
    return resources.LoadDocument(doc.release(), wxFileSystem::FileNameToURL(name));
}
