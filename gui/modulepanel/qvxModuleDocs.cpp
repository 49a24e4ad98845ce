// The module documentation writer of the snapshot command: a picture of the
// panel, a copy of the module's logo, the catalogue page and the source of
// the module's registration, beside the installation folder.
#include "gui/modulepanel/qvxModulePanel.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxFile.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "base/textfile/qvxTextFile.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include <string>

namespace {

// Text for a double-quoted PHP string: backslash, dollar and quote would
// otherwise end it or be read as escapes and variables.
std::string quotedForPhp(const std::string& text)
{
    // A copy is built with a backslash before each of the three special characters. The text Gain
    // "$5" comes out as Gain \"\$5\", which PHP reads back as the original.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

bool writeText(const std::string& path, const std::string& text)
{
    return qvxWriteFileReplacing(path, text.data(), text.size());
}

}  // namespace

// Does nothing for a slot that is not set up or has no module. The category given here goes into
// the catalogue page and its file name, while the registration source further down takes the
// module's own getCategory, so the two numbers may differ.
void qvxModulePanel::writeDocumentation(int32_t category)
{
    if (!m_setUp || !m_pModuleCore)
        return;
    // Fully painted first: the controls' pictures exist only once drawn.
    Refresh(true);
    // Refresh only marks the panel as needing paint; the drawing happens while events are
    // dispatched here and in Update. The argument true makes a Yield inside another Yield return
    // quietly instead of raising an assertion.
    wxTheApp->Yield(true);
    Update();
    wxTheApp->Yield(true);

    // Trailing separators go first, or the last folder would not be taken for the name to strip:
    // /opt/rack/ becomes /opt/rack, and its parent is then /opt. A path made of separators alone
    // ends up empty and nothing is written.
    std::string parent = qvxInstallationFolder();
    while (!parent.empty() && (parent.back() == '/' || parent.back() == '\\'))
        parent.pop_back();
    if (parent.empty())
        return;
    qvxStripFileName(parent);
    // The folder is never created here, so its presence decides whether any documentation is
    // written, the registration files included.
    const std::string folder = parent + "/docs/skins";
    if (!wxDir::Exists(wxString::FromUTF8(folder)))
        return;

    // A std::string must not be built from a null pointer, so a module without a name gets an
    // empty one.
    const std::string name = m_pModuleCore->getModuleName() ? m_pModuleCore->getModuleName() : "";
    // Both picture names are the background's file name with a prefix, extension included.
    // SaveFile is given no type and picks the image format from that extension.
    const std::string background = getBackgroundName().utf8_string();
    const std::string largeImage = "full_" + background;
    const std::string smallImage = "logo_" + background;
    wxLogNull quiet;   // what cannot be written is skipped silently

    // The picture from the panel's own drawing: its face and each control's
    // composed picture where it stands.
    const wxSize size = GetSize();
    if (size.x > 0 && size.y > 0) {
        // The panel's colour fills the whole picture first, so whatever the face leaves uncovered
        // still has a defined colour.
        qvxBitmap shot(size.x, size.y);
        shot.fillColour(GetBackgroundColour(), true);
        // The module's own face is used when it is usable, otherwise the rack's, the same choice
        // composeSnapshot makes for a drag.
        const qvxBitmap* face = m_pBackground && m_pBackground->isUsable() ? m_pBackground : m_pRackBackground;
        if (face && face->isUsable())
            shot.copyRectChecked(face, 0, 0, face->getWidth(), face->getHeight(), 0, 0);
        // Children are drawn in the order of the window list, a later one over an earlier one.
        // Windows that are not a qvxControl, hidden controls and those without a composed picture
        // are left out.
        for (wxWindow* child : GetChildren()) {
            auto* control = dynamic_cast<qvxControl*>(child);
            if (!control || !control->IsShown())
                continue;
            if (std::shared_ptr<qvxBitmap> picture = control->composed())
                shot.blit(picture.get(), control->GetPosition().x, control->GetPosition().y, 1.0f);
        }
        wxImage image = shot.toImage();
        image.SetOption(wxIMAGE_OPTION_QUALITY, 99);
        // The face and the controls are already blended into the picture, so its alpha channel is
        // dropped and the file is saved opaque.
        if (image.HasAlpha())
            image.ClearAlpha();
        image.SaveFile(wxString::FromUTF8(folder + "/" + largeImage));
    }

    // A plain copy of the bytes, with no conversion, that replaces an earlier copy. The source is
    // named after the module, the target after the background.
    wxCopyFile(wxString::FromUTF8(qvxDataFolder() + "/skins/" + name + "_logo.jpg"),
               wxString::FromUTF8(folder + "/" + smallImage), true);

    // These texts stay as they are when the module has no ini file or it does not open.
    std::string title = "Cool!", description = "No description available";
    {
        qvxTextFile ini(qvxDataFolder() + "/skins/" + name + ".ini");
        if (ini.Exists() && ini.Open()) {
            title = ini.getValue("Module name", title);
            description = ini.getValue("Description", description);
        }
    }
    // For category 3 and a module named eq, the page is module_3_eq.php and holds $module_category
    // = 3, a bare number without quotes.
    const std::string page = "<?PHP\n$module_title = \"" + quotedForPhp(title) + "\";\n$module_desc = \"" +
                             quotedForPhp(description) + "\";\n$module_small_image = \"" + smallImage +
                             "\";\n$module_large_image = \"" + largeImage + "\";\n$module_category = " +
                             std::to_string(category) + ";\n$module_internal_name = \"" + name + "\"\n?>";
    writeText(folder + "/module_" + std::to_string(category) + "_" + name + ".php", page);

    const std::string registerFolder = parent + "/docs/registerfiles";
    const std::string function = name + "_register";
    // For a module named eq this gives eq_register.cpp with a function eq_register, whose one line
    // registers the class eq under the string "eq". The header written below declares the same
    // function, so both must be built from the same name.
    const std::string source = "#include \"wx/wxprec.h\"\n"
                               "\n"
                               "#define qvxcGenericNative_DECLARE_ONLY\n"
                               "#include \"qvxAudioPlugin/qvxcGenericNative.h\"\n"
                               "#include \"" + name + ".h\"\n"
                               "\n"
                               "#define REGISTER_CORE(sname, name, category) "
                               "cores.push_back(MODULE_CORE_INFO(sname, category, THE_MODULE_ALLOCATORS(name)));\n"
                               "\n"
                               "void\t" + function + "(std::vector<MODULE_CORE_INFO>& cores)\n"
                               "{\n"
                               "\tREGISTER_CORE(\"" + name + "\", " + name + ", " +
                               std::to_string(m_pModuleCore->getCategory()) + ");\n"
                               "}\n";
    writeText(registerFolder + "/" + function + ".cpp", source);
    const std::string guard = "__" + name + "_register_H_";
    const std::string header = "#ifndef " + guard + "\n"
                               "#define " + guard + "\n"
                               "\n"
                               "#include \"qvxAudioPlugin/qvxcModuleCore.h\"\n"
                               "\n"
                               "void\t" + function + "(std::vector<MODULE_CORE_INFO>& cores);\n"
                               "\n"
                               "#endif\n";
    writeText(registerFolder + "/" + function + ".h", header);
}
