/*
 * Builds the options dialog, keeps the user's choices in plain members and saves them when the
 * user presses Done. Data runs in a loop: setPlugin fills the members from the file,
 * refreshControls pushes them to the widgets, and a click handler changes its member and calls
 * refreshControls again. Nothing reaches the file before OnDone calls assimilateOptions. Create
 * has to run before there are widgets to show, and setPlugin has to supply an engine before
 * anything can be read or written.
 */
#include "CorvaneTrionGui/main/cvxoptions.h"

#include "CorvaneTrionGui/main/qvxRunsStandalone.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxAutomation.h"
#include "base/core/qvxAppPaths.h"
#include "gui/rack/qvxGenericGUI.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <string>

wxIMPLEMENT_DYNAMIC_CLASS(Cvxoptions, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(Cvxoptions, wxDialog)
    EVT_CHECKBOX(Cvxoptions::kAutoStretchId, Cvxoptions::OnAutoStretch)
    EVT_CHECKBOX(Cvxoptions::kEnableAutomationId, Cvxoptions::OnEnableAutomation)
    EVT_CHECKBOX(Cvxoptions::kLogOnceId, Cvxoptions::OnLogOnce)
    EVT_CHECKBOX(Cvxoptions::kLoadDefaultCabId, Cvxoptions::OnLoadDefaultCab)
    EVT_RADIOBUTTON(Cvxoptions::kRealTimeId, Cvxoptions::selectRealTimeMode)
    EVT_RADIOBUTTON(Cvxoptions::kMixDownId, Cvxoptions::selectMixDownMode)
    EVT_BUTTON(Cvxoptions::kDoneId, Cvxoptions::OnDone)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Where the options are read again: at the program's next start, or in a
// host at the plug-in's next load.
const char* restartText()
{
    // Asked once, while createControls lays out the text, so qvxSetRunsStandalone must have been
    // called before the dialog is created for the right wording to appear.
    return qvxRunsStandalone() ? "The changes will take place the\nnext time you start CorvaneLive."
                               : "The changes will take place the\nnext time you restart the host.";
}

// Shared by createControls and refreshControls, because the latter swaps in another text while
// automation is not allowed and must be able to put this one back.
const char* const kAutomationTip =
    "If unchecked, disables automation for all plug-ins. Automatable parameters are always exposed, but gestures are "
    "ignored if disabled.";

}  // namespace

// wxWidgets needs this constructor to make the dialog by class name. The widget pointers stay null
// until Create is called.
Cvxoptions::Cvxoptions() = default;

Cvxoptions::Cvxoptions(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                       const wxSize& size, long style)
{
    Create(parent, id, caption, position, size, style);
}

// Members are destroyed before the wxDialog base, so m_autoModal goes while the window part of the
// object still exists.
Cvxoptions::~Cvxoptions() = default;

bool Cvxoptions::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                        const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of climbing on to the parent
    // window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, position, size, style, "dialog"))
        return false;
    // The window must exist by now, since the controls are made as its children.
    createControls();
    // Fits the window to its contents and makes that the minimum size, so the size passed in does
    // not decide the final one.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Comes after the fit because the centred position depends on the final size.
    Centre(wxBOTH);
    // On the rack's stack while it lives, so the panels behind stay still.
    if (auto* panel = dynamic_cast<qvxModulePanel*>(parent))
        if (auto* rack = dynamic_cast<qvxGenericGUI*>(panel->getRackGUI()))
            m_autoModal.set(this, rack);
    return true;
}

// Runs once, from Create. The widgets belong to their parent windows and the sizers to the dialog,
// so the member pointers must not be deleted here. The stored options are not shown until
// setPlugin calls refreshControls.
void Cvxoptions::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, "Note: All options are shared among all instances."), 0,
             wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Two columns of equally sized cells, filled row by row: height and automation first, then log
    // file and amp creation.
    auto* grid = new wxGridSizer(2);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto group = [&](const char* title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        grid->Add(box, 0, wxEXPAND | wxALL, 5);
        return box;
    };

    wxStaticBoxSizer* height = group("GUI height");
    // The parent is the static box, not the dialog. The click still reaches the dialog's event
    // table, as command events travel up through parent windows.
    m_pAutoStretchCheck = new wxCheckBox(height->GetStaticBox(), kAutoStretchId, "Auto stretch height");
    m_pAutoStretchCheck->SetToolTip(
        "If checked, the GUI will always expand in such a way that the most number of modules is visible on screen.");
    height->Add(m_pAutoStretchCheck, 0, wxALL, 5);
    m_pModuleHeightSlider =
        new qvxSlider(height->GetStaticBox(), kModuleHeightId, wxDefaultPosition, wxSize(128, 16), wxNO_BORDER);
    m_pModuleHeightSlider->fLog = -1.0f;
    m_pModuleHeightSlider->setBitmapPath("skins");
    m_pModuleHeightSlider->setType(1);
    m_pModuleHeightSlider->setVertical(false);
    m_pModuleHeightSlider->midiAware = false;
    m_pModuleHeightSlider->setLabel("Module height");
    // Stays in place when the stored height is 0, so clearing the stretch box for the first time
    // yields a height of 8.
    m_pModuleHeightSlider->setValue(8.0f);
    m_pModuleHeightSlider->setMin(2.0f);
    m_pModuleHeightSlider->setMax(16.0f);
    m_pModuleHeightSlider->setValuePrintf("%.0f");
    m_pModuleHeightSlider->prepareBitmaps();
    // At least 16 pixels high, more if the control asks for it: a best height of 24 gives 24, one
    // of 10 gives 16.
    m_pModuleHeightSlider->SetMinSize(wxSize(128, std::max(16, m_pModuleHeightSlider->GetBestSize().y)));
    height->Add(m_pModuleHeightSlider, 0, wxEXPAND | wxALL, 5);

    wxStaticBoxSizer* automation = group("Automation");
    m_pEnableAutomationCheck = new wxCheckBox(automation->GetStaticBox(), kEnableAutomationId, "Enable automation");
    m_pEnableAutomationCheck->SetToolTip(kAutomationTip);
    automation->Add(m_pEnableAutomationCheck, 0, wxALL, 5);

    wxStaticBoxSizer* log = group("One-time log file");
    m_pLogOnceCheck = new wxCheckBox(log->GetStaticBox(), kLogOnceId, "Create log file at next start up");
    m_pLogOnceCheck->SetToolTip("This will create a log file the next time one instance of Corvane is created (either "
                                "in a host, or standalone).");
    log->Add(m_pLogOnceCheck, 0, wxALL, 5);

    wxStaticBoxSizer* amp = group("Amp creation");
    m_pLoadDefaultCabCheck = new wxCheckBox(amp->GetStaticBox(), kLoadDefaultCabId, "Load default cabinet");
    amp->Add(m_pLoadDefaultCabCheck, 0, wxALL, 5);

    auto* quality = new wxStaticBoxSizer(wxVERTICAL, this, "Startup quality mode");
    top->Add(quality, 0, wxEXPAND | wxALL, 5);
    wxWindow* box = quality->GetStaticBox();
    // wxRB_GROUP starts a new group and the next button joins it by lacking the flag, which makes
    // the two exclude each other.
    m_pRealTimeRadio = new wxRadioButton(box, kRealTimeId, "Real-time (32 bit processing)", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    quality->Add(m_pRealTimeRadio, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pMixDownRadio = new wxRadioButton(box, kMixDownId, "Mix down (64 bit processing, 4 x oversampling)");
    quality->Add(m_pMixDownRadio, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    const char* const notes[] = {
        "The mix down mode asks for more than 4 times\nthe CPU compared to the real-time mode.",
        "Note: The \"Mix down mode\" forces 64 bit processing and\n4x oversampling. The oversampling eliminates "
        "aliasing noise,\nand the 64 bit processing enables crisp and clear processing."};
    for (const char* note : notes)
        quality->Add(
            new wxStaticText(box, wxID_STATIC, note, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER_HORIZONTAL), 0,
            wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* restart =
        new wxStaticText(box, wxID_STATIC, restartText(), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
    restart->SetForegroundColour(wxColour(90, 29, 30));
    quality->Add(restart, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, kDoneId, "Done");
    // Enter now acts as a press of Done.
    done->SetDefault();
    row->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

int32_t Cvxoptions::sliderHeight() const
{
    const float v = m_pModuleHeightSlider->getValue();
    // The slider keeps its range; a value that is no number stretches.
    if (!std::isfinite(v))
        return 0;
    // The clamp comes before the cast because converting a float outside the range of int32_t is
    // undefined. For example, 7.9 gives 7 and 5000 gives 1000.
    return int32_t(std::trunc(std::clamp(v, 0.0f, 1000.0f)));
}

void Cvxoptions::setPlugin(Xi_miscNativeAccess* plugin)
{
    QVX_LOG(QVX_LOG_STATUS, "setPlugin");
    m_pPlugin = plugin;
    // Without an engine the members and the widgets keep what they had.
    if (!m_pPlugin)
        return;
    qvxTextFile* file = m_pPlugin->openOptions(false);
    // The fallback values in these five reads equal the members' initial values in the class, so
    // keep the two in step.
    m_unitHeight = m_pPlugin->readOptionInt(file, "unit_height", 0);
    // Stored as a number, unlike the three true/false options below: only 1 means on, so 0 or 2
    // turns automation off.
    m_enableAutomation = m_pPlugin->readOptionInt(file, "enable automation", 1) == 1;
    m_autoSelectCabs = m_pPlugin->readOptionBool(file, "auto select cabs", true);
    m_qualityMode = m_pPlugin->readOptionBool(file, "qualitymode", false);
    m_logOnce = m_pPlugin->readOptionBool(file, "log once", false);
    m_pPlugin->closeOptions(file);
    refreshControls();
}

// Safe to call from the click handlers, since SetValue on a check box or radio button sends no
// event and cannot start a loop.
void Cvxoptions::refreshControls()
{
    // One pointer stands for all of them, because createControls sets them together.
    if (!m_pAutoStretchCheck)
        return;  // made by class name and not created yet
    m_pAutoStretchCheck->SetValue(m_unitHeight == 0);
    // At 0 the slider keeps its position, so the height survives a change of mind: with 12 set,
    // ticking the stretch box stores 0, and clearing it reads 12 back from the slider.
    if (m_unitHeight != 0)
        m_pModuleHeightSlider->setValue(float(m_unitHeight));
    m_pModuleHeightSlider->Enable(m_unitHeight != 0);
    m_pModuleHeightSlider->refresh(false);

    const bool possible = qvxIsAutomationAllowed();
    m_pEnableAutomationCheck->Enable(possible);
    m_pEnableAutomationCheck->SetToolTip(possible ? kAutomationTip : "Automation is disabled.");
    // Only the display is forced off here. m_enableAutomation keeps the stored choice, so pressing
    // Done where automation is not allowed does not overwrite it.
    m_pEnableAutomationCheck->SetValue(m_enableAutomation && possible);

    m_pLoadDefaultCabCheck->SetValue(m_autoSelectCabs);
    m_pRealTimeRadio->SetValue(!m_qualityMode);
    m_pMixDownRadio->SetValue(m_qualityMode);
    m_pLogOnceCheck->SetValue(m_logOnce);
}

void Cvxoptions::OnAutoStretch(wxCommandEvent&)
{
    // Height and stretching share one member, with 0 meaning stretch, so clearing the box has to
    // fetch a height from the slider.
    m_unitHeight = m_pAutoStretchCheck->IsChecked() ? 0 : sliderHeight();
    refreshControls();
}

void Cvxoptions::OnEnableAutomation(wxCommandEvent&)
{
    m_enableAutomation = m_pEnableAutomationCheck->IsChecked();
    refreshControls();
}

void Cvxoptions::OnLogOnce(wxCommandEvent&)
{
    m_logOnce = m_pLogOnceCheck->IsChecked();
    refreshControls();
}

void Cvxoptions::OnLoadDefaultCab(wxCommandEvent&)
{
    m_autoSelectCabs = m_pLoadDefaultCabCheck->IsChecked();
    refreshControls();
}

void Cvxoptions::selectRealTimeMode(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "Selecting real time mode");
    m_qualityMode = false;
    refreshControls();
}

void Cvxoptions::selectMixDownMode(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "Selecting mix down mode");
    m_qualityMode = true;
    refreshControls();
}

void Cvxoptions::OnDone(wxCommandEvent&)
{
    // Saves first, then closes. The dialog also closes after a failed save, once the user has
    // dismissed the message.
    assimilateOptions();
    // EndModal may only be called on a dialog shown with ShowModal.
    if (IsModal())
        EndModal(0);
}

void Cvxoptions::assimilateOptions()
{
    // Read again here because the slider has no entry in the event table. The other four options
    // are already current in their members.
    if (m_pAutoStretchCheck)
        m_unitHeight = m_pAutoStretchCheck->IsChecked() ? 0 : sliderHeight();
    // With no engine there is no file to write, and the user is not told anything.
    if (!m_pPlugin)
        return;
    // Each write replaces the whole file through a temporary one: one that
    // fails leaves the file as it was, and the user is told.
    qvxTextFile* file = m_pPlugin->openOptions(true);
    bool written = m_pPlugin->writeOptionString(file, "unit_height", std::to_string(m_unitHeight));
    // The call stands left of && on purpose: the other way round, one failed write would skip all
    // the later ones. Here each option is still tried and a single failure leaves written false.
    written = m_pPlugin->writeOptionString(file, "enable automation", m_enableAutomation ? "1" : "0") && written;
    // These three are written as true or false to suit readOptionBool in setPlugin, while
    // automation is written as 1 or 0 for readOptionInt.
    written = m_pPlugin->writeOptionString(file, "auto select cabs", m_autoSelectCabs ? "true" : "false") && written;
    written = m_pPlugin->writeOptionString(file, "qualitymode", m_qualityMode ? "true" : "false") && written;
    written = m_pPlugin->writeOptionString(file, "log once", m_logOnce ? "true" : "false") && written;
    m_pPlugin->closeOptions(file);

    // Reads the entry back before the message below promises a log file. The fallback is false, so
    // a missing entry counts as a failed save.
    if (m_logOnce && written) {
        qvxTextFile* check = m_pPlugin->openOptions(false);
        written = m_pPlugin->readOptionBool(check, "log once", false) == m_logOnce;
        m_pPlugin->closeOptions(check);
    }
    if (!written) {
        const std::string text =
            "Could not properly save the options.ini file!\nThis can indicate a file permission problem.\n(Perhaps "
            "THIS "
            "is your actual problem?)\n\nPlease make sure that you may write to the data folder:\n" +
            qvxDataFolder();
        // The text goes in as an argument and not as the format, so a percent sign in the folder's
        // name is printed as it is.
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", text.c_str());
        return;
    }
    // Reached only after a successful save, so the user sees either the error or this notice, not
    // both.
    if (m_logOnce) {
        const std::string text =
            "The next time you start Corvane, either by restarting your host, inserting Corvane in a track, or "
            "starting the standalone version, the following log file will be created:\n\n" +
            qvxDataFolder() +
            "/Session.htm\n\nIt stays there until logging starts again; send it to whoever "
            "asked you for it.";
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION, "%s", text.c_str());
    }
}
