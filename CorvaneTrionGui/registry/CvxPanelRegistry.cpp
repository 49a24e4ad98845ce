/*
 * Maps a module kind's name to the panel class that shows it, and makes that panel once the skin
 * files are in wx's XRC resource object. Both makers look the kind up in a fixed table and hand
 * the row to one shared step, which loads the skins if needed and then calls the row's function.
 * The outcome of the last load is kept in file-level state keyed by the data folder, so later
 * panels pay only for a string comparison. That state has no lock, so every call must come from
 * one thread. To add a kind, include its panel's header and add one table row.
 */
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"

#include "CorvaneTrionGui/panels/amps/amp_tolvikFernhold_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexan_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexanplus_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikRostan_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikJorx_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikTierce_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_06_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_09_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_07_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_01_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_05_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_03_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_04_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_08_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_10_gui.h"
#include "CorvaneTrionGui/panels/cabinets/convolver_gui.h"
#include "CorvaneTrionGui/panels/cabinets/speaker_01_gui.h"
#include "CorvaneTrionGui/panels/effects/fx_01_gui.h"
#include "CorvaneTrionGui/panels/effects/fx_gr8_gui.h"
#include "CorvaneTrionGui/panels/effects/fx_volume_gui.h"
#include "CorvaneTrionGui/panels/effects/eq8_gui.h"
#include "CorvaneTrionGui/panels/effects/fx_02_gui.h"
#include "CorvaneTrionGui/panels/effects/reverb_2_gui.h"
#include "CorvaneTrionGui/panels/effects/reverb_3_gui.h"
#include "CorvaneTrionGui/panels/effects/stereo_delay_gui.h"
#include "CorvaneTrionGui/panels/modulation/delay_gui.h"
#include "CorvaneTrionGui/panels/modulation/chorus_gui.h"
#include "CorvaneTrionGui/panels/dynamics/compressor_simple_gui.h"
#include "CorvaneTrionGui/panels/dynamics/fx_noisegate_gui.h"
#include "CorvaneTrionGui/panels/stomps/ped_guvnor_gui.h"
#include "CorvaneTrionGui/panels/stomps/ped_qvs01_gui.h"
#include "CorvaneTrionGui/panels/stomps/ped_qvs03_gui.h"
#include "CorvaneTrionGui/panels/stomps/ped_qvs04_gui.h"
#include "CorvaneTrionGui/panels/stomps/ped_screamer_gui.h"
#include "CorvaneTrionGui/panels/stomps/treblebooster_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tonestack_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tube_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_01_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_02_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_03_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_04_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_05_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_06_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_tolvikFernhold_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_tolvikHexan_gui.h"
#include "CorvaneTrionGui/panels/poweramps/power_tolvikRostan_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_01_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_02_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_03_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_04_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_05_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_06_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_07_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_08_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_tolvikFernhold_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_tolvikHexan_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_tolvikJorx_gui.h"
#include "CorvaneTrionGui/panels/preamps/pre_tolvikRostan_gui.h"
#include "CorvaneTrionGui/panels/dynamics/compressor2_gui.h"
#include "CorvaneTrionGui/panels/dynamics/compressor_tube_gui.h"
#include "CorvaneTrionGui/panels/dynamics/limiter_gui.h"
#include "CorvaneTrionGui/panels/modulation/wah_gui.h"
#include "CorvaneTrionGui/panels/modulation/fx_tremolo_gui.h"
#include "CorvaneTrionGui/panels/modulation/vibrato_gui.h"
#include "CorvaneTrionGui/panels/modulation/flanger_gui.h"
#include "CorvaneTrionGui/panels/modulation/fx_03_gui.h"
#include "CorvaneTrionGui/panels/dynamics/fx_auto_swell_gui.h"
#include "CorvaneTrionGui/panels/modulation/fx_octapus_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_fanalyzer_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_levels_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_multi_tuner_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_stereo_levels_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"
#include "CorvaneTrionGui/panels/effects/vsthost_gui.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "gui/modulepanel/qvxSkinResource.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using Maker = qvxModulePanel* (*)(wxWindow*, Xi_miscCoreAccess*, Xi_miscNativeAccess*, const wxPoint&);

// One table entry, a plain pair that owns nothing: the name is a string literal and the maker a
// bare function pointer, so rows copy cheaply into the vector.
struct PanelRow {
    const char* kind;
    Maker make;
};

// Builds a row from one token, so the name and the class cannot drift apart: PANEL(amp_06) gives
// the string "amp_06" and a function returning new amp_06_gui(...). The class must therefore be
// named kind plus _gui, derive from qvxModulePanel and take these four constructor arguments. The
// lambda captures nothing, which is what lets it convert to the plain pointer Maker.
#define PANEL(kind)                                                                                                  \
    PanelRow                                                                                                         \
    {                                                                                                                \
#kind,                                                                                                       \
            [](wxWindow * parent, Xi_miscCoreAccess * module, Xi_miscNativeAccess * engine, const wxPoint& position) \
                 -> qvxModulePanel* { return new kind##_gui(parent, module, engine, position); }                     \
    }

// One row per kind with a panel of its own. Made at the first call, so that
// other static initialisers may ask.
const std::vector<PanelRow>& panels()
{
    // The order here is the order CvxPanelKinds reports and findRow searches, so if a kind stood
    // twice the first row would win. The vector is const and never grows, which keeps pointers to
    // its rows valid after findRow returns them.
    static const std::vector<PanelRow> rows = {
        PANEL(amp_tolvikHexan),
        PANEL(amp_tolvikHexanplus),
        PANEL(amp_tolvikRostan),
        PANEL(amp_tolvikFernhold),
        PANEL(amp_tolvikJorx),
        PANEL(amp_tolvikTierce),
        PANEL(amp_06),
        PANEL(amp_09),
        PANEL(amp_07),
        PANEL(amp_01),
        PANEL(amp_05),
        PANEL(amp_03),
        PANEL(amp_04),
        PANEL(amp_08),
        PANEL(amp_10),
        PANEL(pre_tolvikHexan),
        PANEL(pre_tolvikFernhold),
        PANEL(pre_tolvikRostan),
        PANEL(pre_tolvikJorx),
        PANEL(pre_01),
        PANEL(pre_02),
        PANEL(pre_03),
        PANEL(pre_04),
        PANEL(pre_05),
        PANEL(pre_06),
        PANEL(pre_07),
        PANEL(pre_08),
        PANEL(power_tolvikHexan),
        PANEL(power_tolvikFernhold),
        PANEL(power_tolvikRostan),
        PANEL(power_01),
        PANEL(power_02),
        PANEL(power_03),
        PANEL(power_04),
        PANEL(power_05),
        PANEL(power_06),
        PANEL(fx_volume),
        PANEL(fx_01),
        PANEL(fx_gr8),
        PANEL(convolver),
        PANEL(speaker_01),
        PANEL(eq8),
        PANEL(fx_02),
        PANEL(reverb_2),
        PANEL(reverb_3),
        PANEL(stereo_delay),
        PANEL(delay),
        PANEL(delay2),
        PANEL(utl_tube),
        PANEL(utl_tonestack),
        PANEL(ped_qvs01),
        PANEL(ped_qvs03),
        PANEL(ped_qvs04),
        PANEL(ped_screamer),
        PANEL(ped_guvnor),
        PANEL(treblebooster),
        PANEL(chorus),
        PANEL(compressor_simple),
        PANEL(fx_noisegate),
        PANEL(compressor2),
        PANEL(compressor_tube),
        PANEL(limiter),
        PANEL(wah),
        PANEL(fx_tremolo),
        PANEL(vibrato),
        PANEL(flanger),
        PANEL(fx_03),
        PANEL(fx_auto_swell),
        PANEL(fx_octapus),
        PANEL(utl_tuner),
        PANEL(utl_multi_tuner),
        PANEL(utl_levels),
        PANEL(utl_stereo_levels),
        PANEL(utl_fanalyzer),
        PANEL(vsthost),
    };
    return rows;
}

#undef PANEL

// Linear search by exact, case-sensitive name. A null name matches nothing and gives null, as an
// unknown kind does.
const PanelRow* findRow(const char* kind)
{
    for (const PanelRow& row : panels())
        if (kind && std::strcmp(row.kind, kind) == 0)
            return &row;
    return nullptr;
}

// The shared last step of both makers. The module and engine may be null, as CvxMakeKindPanel
// passes them, so each panel's constructor has to cope with that.
qvxModulePanel* makePanel(const PanelRow* row, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, wxWindow* parent,
                          const wxPoint& position)
{
    // The row is tested first, so asking for a kind without a panel never touches the disk. The
    // skins must be in before the constructor runs on the next line.
    if (!row || !CvxLoadPanelSkins())
        return nullptr;
    qvxModulePanel* panel = row->make(parent, module, engine, position);
    // Set only after construction, so a panel's constructor cannot rely on m_kind yet.
    panel->m_kind = row->kind;
    return panel;
}

}  // namespace

// Reads the table alone and loads no skin, so a kind listed here can still get a null panel when
// no skin file could be read.
std::vector<std::string> CvxPanelKinds()
{
    std::vector<std::string> kinds;
    for (const PanelRow& row : panels())
        kinds.emplace_back(row.kind);
    return kinds;
}

namespace {
// The folder whose files are in the resource object, and those files.
std::string s_folder;
// Holds only the names that loaded, spelled as they were passed to the loader, because unloading
// goes by the same name.
std::vector<wxString> s_files;
// Means something only while s_folder is not empty; it is then the answer of that folder's load.
bool s_ok = false;
}  // namespace

// Harmless when nothing is loaded: the list is empty and the state is already cleared.
void CvxForgetPanelSkins()
{
    for (const wxString& file : s_files)
        wxXmlResource::Get()->Unload(file);
    s_files.clear();
    s_folder.clear();
    s_ok = false;
}

bool CvxLoadPanelSkins()
{
    // Asked afresh on each call, so a changed data folder is noticed when the next panel is made.
    const std::string folder = qvxDataFolder();
    // A failure is remembered too: a folder that gave no skin answers false without another read
    // until the folder changes or CvxForgetPanelSkins runs. An empty folder name is never taken as
    // remembered, so that case is tried again on every call.
    if (!s_folder.empty() && folder == s_folder)
        return s_ok;
    // Has to come before s_folder is set below, since it clears the folder, the list and s_ok
    // together.
    CvxForgetPanelSkins();
    wxXmlResource* resources = wxXmlResource::Get();
    s_folder = folder;
    std::vector<std::string> found;
    // With an error code, opening a missing skins folder yields an empty range instead of
    // throwing, and the function goes on to the log line and false.
    std::error_code error;
    const std::filesystem::path skins = std::filesystem::path(folder) / "skins";
    // With an empty folder the path would be a bare "skins", looked up in the process's working
    // directory.
    if (!folder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(skins, error)) {
            const std::string name = entry.path().filename().string();
            // The name must start with the prefix and end in the extension: panels_a.xrc is taken,
            // while my_panels_a.xrc and panels_a.xrc.bak are not.
            if (name.rfind("panels_", 0) == 0 && entry.path().extension() == ".xrc")
                found.push_back(entry.path().string());
        }
    // Directory order is unspecified; sorting makes the load order the same on every run. It is
    // plain string order, so panels_10.xrc comes before panels_2.xrc.
    std::sort(found.begin(), found.end());
    for (const std::string& path : found) {
        const wxString file = wxString::FromUTF8(path);
        if (qvxLoadSkinResource(*resources, file)) {
            s_files.push_back(file);
            // One readable file is enough: with three files of which one is broken, s_files holds
            // two and the answer is true.
            s_ok = true;
        } else {
            // Takes out whatever the failed load may have left under this name; the file is not in
            // s_files, so CvxForgetPanelSkins would not do it later.
            resources->Unload(file);
            QVX_LOG(QVX_LOG_ERROR, "Could not read the panel skin %s; its panels are not shown", path.c_str());
        }
    }
    if (!s_ok)
        QVX_LOG(QVX_LOG_ERROR, "No panel skin in %s; modules show their name plates", skins.string().c_str());
    return s_ok;
}

qvxModulePanel* CvxMakeModulePanel(Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, wxWindow* parent,
                                   const wxPoint& position)
{
    // Checked here because the module's name is read before makePanel sees anything.
    if (!module)
        return nullptr;
    return makePanel(findRow(module->getModuleName()), module, engine, parent, position);
}

qvxModulePanel* CvxMakeKindPanel(const std::string& kind, wxWindow* parent, const wxPoint& position)
{
    return makePanel(findRow(kind.c_str()), nullptr, nullptr, parent, position);
}
