#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneTrionGui/main/cvxPanelCaptions.h"

#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "gui/fileselector/qvxFileSelector.h"
#include "gui/hooks/qvxProgramEnding.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "gui/rack/autoParamMidiMap.h"
#include "widgets/graph/qvxGraph.h"
#include "widgets/controls/qvxKnob.h"
#include "base/message/qvxLog.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"
#include "gui/modulepanel/qvxSkinResource.h"
#include "widgets/controls/qvxPerspectiveButton.h"
#include "widgets/controls/qvxSimpleProgress.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/splash/qvxSplash.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"
#include "widgets/controls/qvxTextDisplay.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxTweakDialog.h"
#include "gui/tweak/TweakModuleTubeV2.h"
#include "gui/tweak/qvxTweakSupport.h"
#include "gui/vsthost/qvxVSThostGui.h"

#include <wx/frame.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/thread.h>
#include <wx/xrc/xh_bmp.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_chckb.h>
#include <wx/xrc/xh_chckl.h>
#include <wx/xrc/xh_choic.h>
#include <wx/xrc/xh_combo.h>
#include <wx/xrc/xh_dlg.h>
#include <wx/xrc/xh_frame.h>
#include <wx/xrc/xh_gauge.h>
#include <wx/xrc/xh_gdctl.h>
#include <wx/xrc/xh_listb.h>
#include <wx/xrc/xh_listc.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_radbt.h>
#include <wx/xrc/xh_radbx.h>
#include <wx/xrc/xh_scrol.h>
#include <wx/xrc/xh_sizer.h>
#include <wx/xrc/xh_slidr.h>
#include <wx/xrc/xh_stbmp.h>
#include <wx/xrc/xh_stbox.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xh_text.h>
#include <wx/xrc/xh_unkwn.h>
#include <wx/xrc/xmlres.h>

#include <memory>

// clang-format off
wxBEGIN_EVENT_TABLE(ZtmGUI, qvxGenericGUI)
    EVT_SIZE(ZtmGUI::OnSize)
    EVT_MOVE(ZtmGUI::OnMove)
    EVT_SCROLL(ZtmGUI::OnScroll)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A panel's page button: the page runs modally over the window the player
// clicked in, as the tweak dialog runs it from its board (the module is
// prepared again where the page's records are read only then).
void openPanelPage(Xi_miscCoreAccess* module, int32_t page)
{
    constexpr wxWindowID kPageId = 10014;
    wxPoint pointer;
    wxWindow* under = wxFindWindowAtPointer(pointer);
    wxWindow* parent = under ? wxGetTopLevelParent(under) : wxTheApp->GetTopWindow();
    if (page >= QVX_PAGE_GENFILTER && page < QVX_PAGE_CABINET_BOX) {
        const wxString caption = qvxTweakPageCaption().empty() ? wxGetTranslation("Tweak") : qvxTweakPageCaption();
        qvxOpenModulePage(parent, module, QVX_TWEAK_GENFILTER_FLOAT, page - QVX_PAGE_GENFILTER, caption, kPageId);
        return;
    }
    switch (page) {
    case QVX_PAGE_CABINET_BOX:
        qvxOpenModulePage(parent, module, QVX_TWEAK_CABINET_BOX, 0, wxGetTranslation("Cabinet dimensions"), kPageId);
        break;
    case QVX_PAGE_SPEAKERS:
        qvxOpenModulePage(parent, module, QVX_TWEAK_SPEAKERS, 0, wxGetTranslation("Speakers"), kPageId);
        break;
    case QVX_PAGE_MICROPHONE:
        qvxOpenModulePage(parent, module, QVX_TWEAK_MICROPHONE, 0, wxGetTranslation("Microphone"), kPageId);
        break;
    // The tools' pages run under no id of their own, as the tweak dialog's do.
    case QVX_PAGE_TUBE_STAGE:
        qvxOpenModulePage(parent, module, QVX_TWEAK_TUBE_STAGE, 0, wxGetTranslation("Tube"), wxID_ANY);
        break;
    case QVX_PAGE_TONESTACK:
        qvxOpenModulePage(parent, module, QVX_TWEAK_TONESTACK, 0, wxGetTranslation("Tonestack"), wxID_ANY);
        break;
    default: QVX_LOG(QVX_LOG_STATUS, "No tweak page %d", int(page)); break;
    }
}

}  // namespace

void ZtmGUI::installMaker()
{
    // The board's measurement entries run the live module.
    qvxInstallMeasurePages();
    qvxSetMainPanelMaker(&ZtmGUI::makeMainPanel);
    // Every file choice from here on goes through our own dialog.
    qvxSetFileSelectorMaker(&qvxFileSelector::make);
    // The panels' page buttons open the tweak dialog's pages.
    qvxSetTweakPageOpener(&openPanelPage);
    qvxInstallTubePage();
    // The VST host module's editor window and plug-in manager.
    qvxInstallVSThostGui();
    // The MIDI map names parameters as the panels print them.
    cvxInstallPanelCaptions();
}

qvxMidiLearner* ZtmGUI::createMidiMapDialog(qvxWindowHandle parent)
{
    return new autoParamMidiMap(parent ? qvxWindowOf(parent) : this, autoParamMidiMap::kDialogId,
                                wxGetTranslation("MIDI map"), wxDefaultPosition, wxSize(512, 300),
                                wxDEFAULT_DIALOG_STYLE);
}

void ZtmGUI::writeModuleDocumentation(Xi_miscCoreAccess* module, int32_t category)
{
    // Once the program is ending the command only winds down: the end waits
    // for it, and every panel written now would hold the end up.
    if (!module || qvxProgramIsEnding())
        return;
    // Shown on the screen, so that every control composes its picture.
    auto* holder = new wxFrame(nullptr, wxID_ANY, "snapshot", wxPoint(0, 0), wxSize(kRackWidth, kUnitHeight),
                               wxFRAME_NO_TASKBAR | wxBORDER_NONE);
    // A frame stretches its only child; a plain panel leaves the slot its size.
    auto* inner = new wxPanel(holder, wxID_ANY);
    qvxModulePanel* panel = qvxPanelOf(createModulePanel(module, qvxWindowHandleOf(inner), nullptr));
    if (panel) {
        panel->setUpPanel();
        panel->moveTo(0);
        // Sized once shown: a frame sized before has no window to size yet
        // and would stay a pixel wide, and nothing in it would be painted.
        holder->Show();
        holder->SetClientSize(panel->GetSize());
        // The controls' pictures exist once each has been painted; the X
        // server paints in its own time (bounded: a control may never be).
        auto painted = [panel] {
            for (wxWindow* child : panel->GetChildren())
                if (auto* control = dynamic_cast<qvxControl*>(child);
                    control && control->IsShown() && !control->composed())
                    return false;
            return true;
        };
        const wxLongLong end = wxGetLocalTimeMillis() + 2000;
        while (!painted() && wxGetLocalTimeMillis() < end && !qvxProgramIsEnding()) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        if (!qvxProgramIsEnding())
            panel->writeDocumentation(category);
        destroyModulePanel(qvxPanelHandleOf(panel));
    }
    holder->Destroy();
}

qvxGUISink* ZtmGUI::makeMainPanel(Xi_miscNativeAccess* engine, qvxWindowHandle parent)
{
    if (!engine || !parent) {
        QVX_LOG(QVX_LOG_ERROR, "No window to hold the main panel. No GUI is made.");
        return nullptr;
    }
    // The engine builds its GUI holding its lock: blocks are skipped for the
    // build, so that none waits for the skin and the panels to load.
    qvxSkippingEdit skip(engine);
    auto* gui = new ZtmGUI(engine, qvxWindowOf(parent));
    if (!gui->createPanel()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not create the main panel's window.");
        delete gui;
        return nullptr;
    }
    return gui;
}

void ZtmGUI::registerXmlHandlers()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QVX_LOG(QVX_LOG_VERBOSE, "Adding xml handlers...");
    wxXmlResource* resources = wxXmlResource::Get();
    // The toolkit's own panel handler is not among them: wxPanelXmlHandler2
    // reads every panel, into the slot it is meant for.
    resources->AddHandler(new wxBitmapXmlHandler);
    resources->AddHandler(new wxMenuXmlHandler);
    resources->AddHandler(new wxMenuBarXmlHandler);
    resources->AddHandler(new wxDialogXmlHandler);
    resources->AddHandler(new wxSizerXmlHandler);
    resources->AddHandler(new wxStdDialogButtonSizerXmlHandler);
    resources->AddHandler(new wxButtonXmlHandler);
    resources->AddHandler(new wxStaticTextXmlHandler);
    resources->AddHandler(new wxStaticBoxXmlHandler);
    resources->AddHandler(new wxStaticBitmapXmlHandler);
    resources->AddHandler(new wxListCtrlXmlHandler);
    resources->AddHandler(new wxCheckListBoxXmlHandler);
    resources->AddHandler(new wxChoiceXmlHandler);
    resources->AddHandler(new wxSliderXmlHandler);
    resources->AddHandler(new wxGaugeXmlHandler);
    resources->AddHandler(new wxCheckBoxXmlHandler);
    resources->AddHandler(new wxScrollBarXmlHandler);
    resources->AddHandler(new wxRadioBoxXmlHandler);
    resources->AddHandler(new wxRadioButtonXmlHandler);
    resources->AddHandler(new wxComboBoxXmlHandler);
    resources->AddHandler(new wxTextCtrlXmlHandler);
    resources->AddHandler(new wxListBoxXmlHandler);
    resources->AddHandler(new wxUnknownWidgetXmlHandler);
    resources->AddHandler(new wxGenericDirCtrlXmlHandler);
    resources->AddHandler(new wxFrameXmlHandler);

    // A host that loads the plug-in has registered no image handlers of ours;
    // the list is the process's, so a handler is added only once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);

    QVX_LOG(QVX_LOG_VERBOSE, "Loading custom XML handlers...");
    resources->AddHandler(new qvxSliderXmlHandler);
    resources->AddHandler(new qvxKnobXmlHandler);
    resources->AddHandler(new qvxStaticTextXmlHandler);
    resources->AddHandler(new qvxPushButtonXmlHandler);
    resources->AddHandler(new qvxGraphXmlHandler);
    resources->AddHandler(new qvxTextDisplayXmlHandler);
    resources->AddHandler(new qvxStaticBitmapXmlHandler);
    resources->AddHandler(new qvxSimpleProgressXmlHandler);
    resources->AddHandler(new qvxDropDownXmlHandler);
    resources->AddHandler(new qvxFilmStripControlXmlHandler);
    resources->AddHandler(new qvxPerspectiveButtonXmlHandler);
    resources->AddHandler(new qvxFilmStripControl2XmlHandler);
    resources->AddHandler(new wxPanelXmlHandler2);
}

ZtmGUI::ZtmGUI(Xi_miscNativeAccess* plugin, wxWindow* parent) : qvxGenericGUI(plugin, parent)
{
    QVX_LOG(QVX_LOG_VERBOSE, "this = %p, m_pXiPlugin = %p, pParent = %p", static_cast<void*>(this),
            static_cast<void*>(m_pXiPlugin), static_cast<void*>(m_pParent));
    registerXmlHandlers();
    loadResources();

    QVX_LOG(QVX_LOG_VERBOSE, "Loading 'empty bitmaps'...");
    const std::string folder = qvxDataFolder();
    // With no data folder the paths would point at the filesystem root: the
    // units go without pictures.
    m_pEmptyAbove = folder.empty()
        ? new qvxBitmap()
        : new qvxBitmap(wxString::FromUTF8(folder + "/skins/empty_above.jpg"), qvxBitmap::kAnyType);
    m_pEmptyBelow = folder.empty()
        ? new qvxBitmap()
        : new qvxBitmap(wxString::FromUTF8(folder + "/skins/empty_below.jpg"), qvxBitmap::kAnyType);
    QVX_LOG(QVX_LOG_VERBOSE, "Loading 'empty bitmaps' done.");
}

void ZtmGUI::loadResources()
{
    QVX_LOG(QVX_LOG_VERBOSE, "Finished adding xml handlers. Loading xrc file...");
    const std::string folder = qvxDataFolder();
    const wxString primary = wxString::FromUTF8(folder + "/skins/CorvaneTrion.xrc");
    const wxString fallback = wxString::FromUTF8(folder + "/skins/skin.xrc");
    wxXmlResource* resources = wxXmlResource::Get();
    // The file this process read last; a panel made for another data folder
    // must not find its resources first.
    static wxString s_loaded;
    bool loaded = false;
    {
        // A missing or broken file is our message below, not a toolkit error box.
        wxLogNull quiet;
        // Read anew at every construction: the resource object is the
        // process's, and the skin may have changed since.
        if (!s_loaded.empty())
            resources->Unload(s_loaded);
        s_loaded.clear();
        resources->Unload(primary);
        loaded = !folder.empty() && wxFileExists(primary) && qvxLoadSkinResource(*resources, primary);
        if (!loaded) {
            resources->Unload(primary);
            resources->Unload(fallback);
            loaded = !folder.empty() && wxFileExists(fallback) && qvxLoadSkinResource(*resources, fallback);
            if (loaded)
                s_loaded = fallback;
        } else {
            s_loaded = primary;
        }
    }
    QVX_LOG(QVX_LOG_VERBOSE, "XRC file(s) load = %s", loaded ? "Ok" : "Failed!");
    if (!loaded)
        qvxMessage(this, QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Please reinstall program.\nCould not load resource file.");
}

ZtmGUI::~ZtmGUI()
{
    for (qvxModulePanel* unit : m_pEmptyPanels)
        if (unit)
            unit->m_pRackBackground = nullptr;
    delete m_pEmptyAbove;
    delete m_pEmptyBelow;
    m_pEmptyAbove = nullptr;
    m_pEmptyBelow = nullptr;
}

bool ZtmGUI::OnCreatePanel()
{
    // Asked once: the engine rereads its options and logs the height it uses.
    const qvxGUISize size = m_pXiPlugin->getModuleHeight();
    const int height = units() * kUnitHeight;
    if (!Create(m_pParent, wxID_ANY, wxPoint(0, 0), wxSize(size.width, size.height), wxTAB_TRAVERSAL | wxNO_BORDER,
                "panel"))
        return false;
    Show();
    // The bar fills the strip beside the slots, whatever width the toolkit
    // gives a scroll bar by default.
    const int barWidth = std::max(size.width - kRackWidth, 1);
    m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxPoint(kRackWidth, 0), wxSize(barWidth, height), wxSB_VERTICAL,
                                   wxDefaultValidator, "scrollBar");
    m_pScrollBar->SetScrollbar(0, 16, 50, 15);
    SetBackgroundColour(wxColour(0, 0, 0));
    // A data folder without the build's skin images says so in one message
    // that names them all, once the rack stands as far as it can.
    qvxMissingSkinFiles missing;
    refreshModuleConfiguration(true);
    return true;
}

void ZtmGUI::OnRefreshGUI()
{
    if (onGuiThread("OnRefreshGUI") && GetHandle())
        Refresh(true);
}

bool ZtmGUI::OnFileDropped(const wxString& path)
{
    QVX_LOG(QVX_LOG_STATUS, "File is being droped into us: %s", static_cast<const char*>(path.utf8_str()));
    return true;
}

qvxModulePanel* ZtmGUI::createChainHeader(const wxPoint& position)
{
    return new chainHeaderPanel(this, nullptr, m_pXiPlugin, position);
}

qvxModulePanel* ZtmGUI::makeModulePanel(Xi_miscCoreAccess* module, wxWindow* parent)
{
    if (qvxModulePanel* panel = CvxMakeModulePanel(module, m_pXiPlugin, parent, wxPoint(0, m_scrollY + m_totalHeight)))
        return panel;
    return qvxGenericGUI::makeModulePanel(module, parent);
}

void ZtmGUI::OnSize(wxSizeEvent& event)
{
    QVX_LOG(QVX_LOG_STATUS, "ZtmGUI (re)sized: %d x % d", event.GetSize().GetWidth(), event.GetSize().GetHeight());
    event.Skip();
}

void ZtmGUI::OnMove(wxMoveEvent& event)
{
    const wxSize size = GetSize();
    QVX_LOG(QVX_LOG_STATUS, "ZtmGUI moved: %d , % d. Size is %d x %d", event.GetPosition().x, event.GetPosition().y,
            size.GetWidth(), size.GetHeight());
    event.Skip();
}

void ZtmGUI::OnScroll(wxScrollEvent&)
{
    if (m_pScrollBar)
        setScrollPosition(-m_pScrollBar->GetThumbPosition(), true, true);
}

void ZtmGUI::refreshPresetList()
{
    // The header is made on the GUI thread by the first rebuild.
    if (!wxIsMainThread()) {
        CallAfter([this] { refreshPresetList(); });
        return;
    }
    if (auto* header = dynamic_cast<chainHeaderPanel*>(m_pChainHeader))
        header->refreshPresetList();
}

void ZtmGUI::showCpuLoad(float percent)
{
    if (!wxIsMainThread()) {
        CallAfter([this, percent] { showCpuLoad(percent); });
        return;
    }
    if (auto* header = dynamic_cast<chainHeaderPanel*>(m_pChainHeader))
        header->showCpuLoad(percent);
}

void ZtmGUI::runTweakDialog(qvxPanelHandle panel)
{
    tweakModuleDialog dialog(qvxPanelOf(panel), 10010, wxGetTranslation("Module Tweak GUI"), wxDefaultPosition,
                             wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    dialog.ShowModal();
}

void ZtmGUI::showAbout(qvxWindowHandle parent, const std::string& image, const std::vector<std::string>& lines)
{
    auto* about = new qvxSplash(qvxWindowOf(parent), wxString::FromUTF8(image), -1, 60000);
    // A splash without its picture has destroyed itself already.
    if (g_pQvxSplash != about)
        return;
    for (const std::string& line : lines)
        about->addLine(wxString::FromUTF8(line));
}
