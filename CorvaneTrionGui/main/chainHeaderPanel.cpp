#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrionGui/main/cvxoptions.h"
#include "CorvaneTrionGui/main/qvxRunsStandalone.h"
#include "CorvaneTrionGui/main/qvxUserGuide.h"

#include "engine/core/Xi_miscNativeAccess.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxDropDown.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "storage/programs/qvxPresetManager.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/uilocale.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>

// clang-format off
wxBEGIN_EVENT_TABLE(chainHeaderPanel, qvxModulePanel)
    EVT_TIMER(chainHeaderPanel::kMeterTimerId, chainHeaderPanel::OnTimer)
    EVT_COMMAND_SCROLL(XRCID("IDS_INPUT_LEVEL"), chainHeaderPanel::OnInputLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_LEVEL"), chainHeaderPanel::OnOutputLevel)
    EVT_BUTTON(XRCID("IDS_NORMALIZE_INPUT"), chainHeaderPanel::OnNormalizeInput)
    EVT_BUTTON(XRCID("IDS_NORMALIZE_OUTPUT"), chainHeaderPanel::OnNormalizeOutput)
    EVT_BUTTON(XRCID("IDS_SAVE_PROGRAM"), chainHeaderPanel::OnSaveProgram)
    EVT_BUTTON(XRCID("IDS_NEW_PROGRAM"), chainHeaderPanel::OnNewProgram)
    EVT_BUTTON(XRCID("IDS_EXPORT_PROGRAM"), chainHeaderPanel::OnExportProgram)
    EVT_BUTTON(XRCID("IDS_IMPORT_PROGRAM"), chainHeaderPanel::OnImportProgram)
    EVT_BUTTON(XRCID("IDS_DELETE_PROGRAM"), chainHeaderPanel::OnDeleteProgram)
    EVT_BUTTON(XRCID("IDS_HELP_FILE"), chainHeaderPanel::OnHelpFile)
    EVT_BUTTON(XRCID("IDS_ABOUT"), chainHeaderPanel::OnAbout)
    EVT_BUTTON(XRCID("IDS_OPTIONS"), chainHeaderPanel::OnButtonOptions)
    EVT_BUTTON(XRCID("IDS_SAVE_BANK"), chainHeaderPanel::OnSaveBank)
    EVT_BUTTON(XRCID("IDS_DELETE_BANK"), chainHeaderPanel::OnDeleteBank)
    EVT_BUTTON(XRCID("IDS_NEW_BANK"), chainHeaderPanel::OnNewBank)
    EVT_BUTTON(XRCID("IDS_EXPORT_BANK"), chainHeaderPanel::OnExportBank)
    EVT_BUTTON(XRCID("IDS_IMPORT_BANK"), chainHeaderPanel::OnImportBank)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_PROGRAMS"), chainHeaderPanel::OnDropDownPrograms)
    EVT_COMBOBOX(XRCID("IDS_DROPDOWN_BANKS"), chainHeaderPanel::OnDropDownBanks)
    EVT_BUTTON(XRCID("IDS_CLEAR_PRESET"), chainHeaderPanel::OnClearPreset)
    EVT_TEXT(XRCID("IDS_DROPDOWN_PROGRAMS"), chainHeaderPanel::OnProgramNameEdited)
    EVT_TEXT(XRCID("IDS_DROPDOWN_BANKS"), chainHeaderPanel::OnBankNameEdited)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

const char* const kPanelName = "IDS_CHAINHEADERPANEL";

bool launchWithDesktop(const wxString& path)
{
    // The path goes to the desktop's opener as one argument, never through a
    // command line of our own.
    return wxLaunchDefaultApplication(path);
}

chainHeaderPanel::HelpLauncher g_helpLauncher = nullptr;

// While a skin resource loads, what the toolkit would show in its error box
// (a missing panel, a control class without handler) becomes lines of our
// log instead: a broken skin must not stop the rack behind a dialog.
class SkinLoadLog : public wxLog {
public:
    SkinLoadLog() : m_pPrevious(wxLog::SetActiveTarget(this)) { }
    ~SkinLoadLog() override { wxLog::SetActiveTarget(m_pPrevious); }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        QVX_LOG(QVX_LOG_WARNING, "Skin: %s", static_cast<const char*>(message.utf8_str()));
    }

private:
    wxLog* m_pPrevious;  // the target before this one, restored when done
};

// The user's language as the system names it ("fr_FR"), read without making
// a locale: a locale of our own would change how every number of the
// process is read and written, and the languages installed on the system
// must not decide which guide the user reads.
wxString systemLanguage()
{
    const wxVector<wxString> preferred = wxUILocale::GetPreferredUILanguages();
    if (!preferred.empty())
        return preferred[0];
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(wxLocale::GetSystemLanguage());
    return info ? info->CanonicalName : wxString();
}

template <typename C>
C* findControl(wxWindow* panel, const char* name)
{
    C* control = dynamic_cast<C*>(panel->FindWindow(wxXmlResource::GetXRCID(name)));
    if (!control)
        QVX_LOG(QVX_LOG_WARNING, "The chain header's skin has no usable control %s", name);
    return control;
}

}  // namespace

void chainHeaderPanel::setHelpLauncher(HelpLauncher launcher)
{
    g_helpLauncher = launcher;
}

chainHeaderPanel::chainHeaderPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                   const wxPoint& position)
    : qvxModulePanel(parent, module, engine, position)
{
}

chainHeaderPanel::~chainHeaderPanel()
{
    m_pMeterTimer.reset();
}

// ---------------------------------------------------------------- set-up

bool chainHeaderPanel::OnCreatePanelAndControls()
{
    QVX_SCOPE("chainHeaderPanel::OnCreatePanelAndControls");
    bool loaded = false;
    {
        SkinLoadLog skinLog;
        wxXmlResource* resources = wxXmlResource::Get();
        if (resources->GetResourceNode(kPanelName))
            loaded = resources->LoadPanel(this, m_pParent, kPanelName);
    }
    if (!loaded) {
        // The base gives the slot its window, size and face all the same.
        QVX_LOG(QVX_LOG_ERROR, "Could not load the panel %s from the skin: the chain header has no controls",
                kPanelName);
        return false;
    }

    m_pInputLevel = findControl<qvxControl>(this, "IDS_INPUT_LEVEL");
    m_pOutputLevel = findControl<qvxControl>(this, "IDS_OUTPUT_LEVEL");
    m_pNormalizeInput = findControl<qvxPushButton>(this, "IDS_NORMALIZE_INPUT");
    m_pNormalizeOutput = findControl<qvxPushButton>(this, "IDS_NORMALIZE_OUTPUT");
    m_pProgramList = findControl<qvxDropDown>(this, "IDS_DROPDOWN_PROGRAMS");
    m_pBankList = findControl<qvxDropDown>(this, "IDS_DROPDOWN_BANKS");
    m_pInputMeter = findControl<qvxControl>(this, "IDS_PROGRESS_INPUT");
    m_pOutputMeter = findControl<qvxControl>(this, "IDS_PROGRESS_OUTPUT");
    m_pLimitLamp = findControl<qvxControl>(this, "IDS_LIMIT_LAMP");
    m_pDacMeter = findControl<qvxControl>(this, "IDS_PROGRESS_DAC");
    m_pCpuLoad = findControl<qvxStaticText>(this, "IDS_CPU_LOAD");

    const bool banks = m_pXiPlugin && m_pXiPlugin->isProductEngine() && m_pXiPlugin->getPresetManager();
    if (!banks) {
        for (const char* name :
             {"IDS_IMPORT_BANK", "IDS_EXPORT_BANK", "IDS_DELETE_BANK", "IDS_NEW_BANK", "IDS_SAVE_BANK"})
            if (wxWindow* button = FindWindow(wxXmlResource::GetXRCID(name)))
                button->Destroy();
        if (m_pBankList)
            m_pBankList->Destroy();
        m_pBankList = nullptr;
    }

    if (auto* options = dynamic_cast<qvxPushButton*>(FindWindow(XRCID("IDS_OPTIONS")))) {
        if (m_pXiPlugin && m_pXiPlugin->isOversampling()) {
            options->setType(kOptionsMixDown);
            options->setToolTip("Program options.\n\nCurrent processing engine: Mix down quality\n"
                                "(CPU usage may be too great for Live usage.)",
                                false);
        } else {
            options->setType(kOptionsRealTime);
            options->setToolTip("Program options.\n\nCurrent processing engine: Real-time", false);
        }
    }

    // The host may switch the limiter at any time: the timer keeps the lamp
    // and the converter meter in step with it, hidden while it is off.
    followLimiter();
    if (m_pCpuLoad) {
        m_pCpuLoad->setLabel(cpuLoadText(-1.0f));
        // Only the standalone program measures its stream; in a host the
        // read-out would say "--" for ever.
        m_pCpuLoad->Show(qvxRunsStandalone());
    }
    refreshPresetList();
    Layout();
    m_pMeterTimer = std::make_unique<wxTimer>(this, kMeterTimerId);
    m_pMeterTimer->Start(kMeterPeriod, wxTIMER_CONTINUOUS);
    SetFocus();
    return true;
}

bool chainHeaderPanel::OnCreateEmptyPanel()
{
    // The base comes here when the background did not load (its message
    // names the file). Levels, programs and meters matter more than the
    // picture behind them: the controls stand on the slot's own colour.
    if (OnCreatePanelAndControls()) {
        bindChildControls();
        return true;
    }
    SkinLoadLog skinLog;
    return qvxModulePanel::OnCreateEmptyPanel();
}

void chainHeaderPanel::OnReflectPresetOnGUI()
{
    if (!m_pXiPlugin)
        return;
    float value = 0.0f;
    if (m_pInputLevel && m_pXiPlugin->getParameterFloat(kInputLevel, &value))
        m_pInputLevel->setValue(value);
    if (m_pOutputLevel && m_pXiPlugin->getParameterFloat(kOutputLevel, &value))
        m_pOutputLevel->setValue(value);
}

// ---------------------------------------------------------------- meters and levels

void chainHeaderPanel::meterTick()
{
    if (!m_pXiPlugin)
        return;
    followLimiter();
    // Silence arrives as -3.4028235e38 dB; each meter clamps to its own range.
    if (m_pDacMeter && m_limiterShown)
        m_pDacMeter->setValue(m_pXiPlugin->getInputLevelDb());
    if (m_pInputMeter)
        m_pInputMeter->setValue(m_pXiPlugin->getInputLevelAfterGainDb());
    if (m_pOutputMeter)
        m_pOutputMeter->setValue(m_pXiPlugin->getOutputLevelDb());
    if (m_pLimitLamp && m_limiterShown)
        m_pLimitLamp->setValue(m_pXiPlugin->getLimiterLamp());
    countDown(m_pNormalizeInput, m_iNormalizeInputCountdown);
    countDown(m_pNormalizeOutput, m_iNormalizeOutputCountdown);
}

void chainHeaderPanel::followLimiter()
{
    const bool on = m_pXiPlugin && m_pXiPlugin->getLimiter();
    if (on == m_limiterShown)
        return;
    m_limiterShown = on;
    for (qvxControl* control : {m_pLimitLamp, m_pDacMeter})
        if (control)
            control->Show(on);
}

void chainHeaderPanel::countDown(qvxPushButton* button, int32_t& countdown)
{
    if (countdown == 0 && button)
        button->setPressed(false, true);
    countdown = std::max(countdown - 1, int32_t(-1));
}

float chainHeaderPanel::knobValue(const qvxControl& control)
{
    float value = control.m_reversed ? control.positionToValue(1.0f - control.getPosition()) : control.fValue;
    if (control.integerMode())
        value = std::max(std::min(std::floor(value), std::floor(control.fMax)), std::ceil(control.fMin));
    return value;
}

void chainHeaderPanel::levelChanged(qvxControl* control, int32_t parameter, qvxPushButton* normalize, bool output)
{
    m_lastParameter = parameter;
    if (!control || !m_pXiPlugin)
        return;
    // No automation notice: the host sees these two through the chunk only.
    setParameterFloat(parameter, knobValue(*control), false);
    if (normalize && normalize->isPressed()) {
        // The posted click ends the auto-level too; switching it off here
        // keeps it from moving the level the user has just set meanwhile.
        if (output)
            m_pXiPlugin->setOutputAutoLevel(false);
        else
            m_pXiPlugin->setInputAutoLevel(false);
        normalize->setPressed(false, true);
    }
}

void chainHeaderPanel::OnInputLevel(wxScrollEvent&)
{
    levelChanged(m_pInputLevel, kInputLevel, m_pNormalizeInput, false);
}

void chainHeaderPanel::OnOutputLevel(wxScrollEvent&)
{
    levelChanged(m_pOutputLevel, kOutputLevel, m_pNormalizeOutput, true);
}

void chainHeaderPanel::normalizeChanged(qvxPushButton* button, int32_t& countdown, bool output)
{
    if (!button || !m_pXiPlugin)
        return;
    const bool pressed = button->isPressed();
    if (pressed) {
        if (output)
            m_pXiPlugin->resetOutputHeldPeak();
        else
            m_pXiPlugin->resetInputHeldPeak();
        countdown = kNormalizeTicks;
    } else {
        countdown = -1;
    }
    if (output)
        m_pXiPlugin->setOutputAutoLevel(pressed);
    else
        m_pXiPlugin->setInputAutoLevel(pressed);
}

void chainHeaderPanel::OnNormalizeInput(wxCommandEvent&)
{
    normalizeChanged(m_pNormalizeInput, m_iNormalizeInputCountdown, false);
}

void chainHeaderPanel::OnNormalizeOutput(wxCommandEvent&)
{
    normalizeChanged(m_pNormalizeOutput, m_iNormalizeOutputCountdown, true);
}

wxString chainHeaderPanel::cpuLoadText(float percent)
{
    if (!std::isfinite(percent) || percent < 0.0f)
        return "CPU: --";
    return wxString::Format("CPU: %.1f %%", double(std::min(percent, 999.9f)));
}

void chainHeaderPanel::showCpuLoad(float percent)
{
    if (!wxIsMainThread()) {
        CallAfter([this, percent] { showCpuLoad(percent); });
        return;
    }
    if (!m_pCpuLoad)
        return;
    const wxString text = cpuLoadText(percent);
    if (text != m_pCpuLoad->m_text)
        m_pCpuLoad->setLabel(text);
}

// ---------------------------------------------------------------- programs and banks

void chainHeaderPanel::refreshPresetList()
{
    if (!wxIsMainThread()) {
        CallAfter([this] { refreshPresetList(); });
        return;
    }
    if (!m_pXiPlugin)
        return;
    qvxPresetManager* manager = m_pXiPlugin->getPresetManager();
    const int32_t bank = m_pXiPlugin->getCurrentBank();
    const int32_t program = m_pXiPlugin->getCurrentProgramID();
    if (m_pProgramList) {
        m_pProgramList->clear();
        if (manager)
            for (const qvxCachedPresetName& p : manager->getCachedPresetNames(bank))
                m_pProgramList->addItem(wxString::FromUTF8(p.name), p.index, false);
    }
    if (m_pBankList) {
        m_pBankList->clear();
        if (manager)
            for (const qvxCachedBank& b : manager->getCachedBankNames())
                m_pBankList->addItem(wxString::FromUTF8(b.name), b.id, false);
    }
    if (m_pProgramList && program != -1)
        m_pProgramList->selectByData(program);
    if (m_pBankList && bank != -1)
        m_pBankList->selectByData(bank);
}

wxString chainHeaderPanel::bankText() const
{
    return m_pBankList ? m_pBankList->getSelectionText() : wxString();
}

int32_t chainHeaderPanel::bankId() const
{
    return m_pBankList ? m_pBankList->getSelectionData() : 0;
}

wxString chainHeaderPanel::programText() const
{
    return m_pProgramList ? m_pProgramList->getSelectionText() : wxString();
}

int32_t chainHeaderPanel::programId() const
{
    return m_pProgramList ? m_pProgramList->getSelectionData() : 0;
}

bool chainHeaderPanel::programSelected() const
{
    return m_pProgramList && m_pProgramList->m_selection >= 0 &&
        m_pProgramList->m_selection < int32_t(m_pProgramList->m_items.size());
}

bool chainHeaderPanel::confirm(const char* question, bool noHasFocus)
{
    const int32_t focus = noHasFocus ? QVX_MSG_NO_DEFAULT : 0;
    return qvxMessage(QVX_MSG_YES | QVX_MSG_NO | QVX_MSG_ICON_QUESTION | focus, "%s", question) == QVX_MSG_YES;
}

// The engine asks the rack to refresh the lists after it selected a bank or
// loaded a program; refreshing here as well keeps them right whether or not
// a rack passes that on.
void chainHeaderPanel::OnDropDownPrograms(wxCommandEvent&)
{
    if (!programSelected() || !m_pXiPlugin)
        return;
    m_clearedProgram = -1;
    m_pXiPlugin->loadProgram(programId());
    refreshPresetList();
}

void chainHeaderPanel::OnDropDownBanks(wxCommandEvent&)
{
    if (!m_pBankList || m_pBankList->m_selection < 0 || !m_pXiPlugin)
        return;
    m_clearedProgram = -1;
    m_pXiPlugin->selectBank(bankId());
    refreshPresetList();
}

void chainHeaderPanel::OnNewProgram(wxCommandEvent&)
{
    if (!m_pBankList || !m_pXiPlugin)
        return;
    const int32_t id = m_pXiPlugin->saveProgram(bankText().utf8_string(), bankId(), "New program", -1);
    refreshPresetList();
    // The user names the program at once; the new name arrives as an edit.
    if (id >= 0 && m_pProgramList && m_pProgramList->selectByData(id))
        m_pProgramList->editSelectedItem();
}

bool chainHeaderPanel::mayReplaceWithEmptyRack()
{
    // CLR empties the rack but leaves the program chosen: saving then would
    // store nothing under a program the player may still want.
    if (!programSelected() || programId() != m_clearedProgram || m_pXiPlugin->getModuleCount() > 0)
        return true;
    const std::string question = "The rack is empty. Replace the program \"" + programText().utf8_string() +
        "\" with the empty rack?\n\nNo keeps the stored program as it is.";
    // Enter keeps the stored program: replacing it is the choice to make.
    return confirm(question.c_str(), true);
}

void chainHeaderPanel::OnSaveProgram(wxCommandEvent& event)
{
    if (!m_pBankList || !m_pXiPlugin)
        return;
    if (!programSelected()) {
        OnNewProgram(event);
        return;
    }
    if (mayReplaceWithEmptyRack() &&
        m_pXiPlugin->saveProgram(bankText().utf8_string(), bankId(), programText().utf8_string(), programId()) >= 0)
        m_clearedProgram = -1;
    refreshPresetList();
}

void chainHeaderPanel::OnProgramNameEdited(wxCommandEvent& event)
{
    OnSaveProgram(event);
}

void chainHeaderPanel::OnSaveBank(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    if (programSelected()) {
        if (mayReplaceWithEmptyRack() &&
            m_pXiPlugin->saveProgram(bankText().utf8_string(), bankId(), programText().utf8_string(), programId()) >= 0)
            m_clearedProgram = -1;
    } else if (m_pBankList && m_pBankList->m_selection >= 0) {
        // With no program chosen there is only the bank's name to store:
        // saving the rack would overwrite program 0 under an empty name.
        if (qvxPresetManager* manager = m_pXiPlugin->getPresetManager())
            manager->renameBank(bankId(), bankText().utf8_string());
    }
    refreshPresetList();
}

void chainHeaderPanel::OnBankNameEdited(wxCommandEvent& event)
{
    OnSaveBank(event);
}

void chainHeaderPanel::OnNewBank(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    // A bank that could not be made has been told of; the editor must not
    // open then, or the name typed would rename the current bank.
    const int32_t made = m_pXiPlugin->newBank();
    refreshPresetList();
    if (made >= 0 && m_pBankList && m_pBankList->getSelectionData() == made)
        m_pBankList->editSelectedItem();
}

bool chainHeaderPanel::currentBankIsFactory() const
{
    const qvxPresetManager* manager = m_pXiPlugin ? m_pXiPlugin->getPresetManager() : nullptr;
    const int32_t bank = m_pXiPlugin ? m_pXiPlugin->getCurrentBank() : -1;
    return manager && bank >= 0 && bank < manager->getFirstWritableBankID();
}

void chainHeaderPanel::OnDeleteProgram(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    // The program goes from its bank on disk and the rack empties: the user
    // says so first. A factory bank's program is refused at once, with its
    // reason, and the rack kept: there is nothing to ask.
    const bool refused = currentBankIsFactory() && m_pXiPlugin->getCurrentProgramID() >= 0;
    if (!refused && !confirm("Do you wish to delete the current program from its bank?\nThis cannot be undone!"))
        return;
    m_pXiPlugin->clearPreset(false);
    refreshPresetList();
}

void chainHeaderPanel::OnClearPreset(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    m_clearedProgram = programSelected() ? programId() : -1;
    m_pXiPlugin->clearPreset(true);
    refreshPresetList();
}

void chainHeaderPanel::OnDeleteBank(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    if (!currentBankIsFactory() && !confirm("Do you wish to delete the current bank from disk?\nThis cannot be undone!"))
        return;
    m_pXiPlugin->deleteBank(m_pXiPlugin->getCurrentBank());
    refreshPresetList();
}

void chainHeaderPanel::OnExportProgram(wxCommandEvent&)
{
    if (m_pXiPlugin)
        m_pXiPlugin->exportProgram(m_pXiPlugin->getProgramTypeName());
}

void chainHeaderPanel::OnImportProgram(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    const int32_t id = m_pXiPlugin->importProgram(m_pXiPlugin->getProgramTypeName());
    if (id == -1)
        return;
    refreshPresetList();
    m_pXiPlugin->loadProgram(id);
    refreshPresetList();
}

void chainHeaderPanel::OnExportBank(wxCommandEvent&)
{
    if (m_pXiPlugin)
        m_pXiPlugin->exportBank();
}

void chainHeaderPanel::OnImportBank(wxCommandEvent&)
{
    if (!m_pXiPlugin)
        return;
    m_pXiPlugin->importBank();
    refreshPresetList();
}

// ---------------------------------------------------------------- help, about, options

wxString chainHeaderPanel::helpFilePath(const wxString& folder, const wxString& guide, const wxString& language)
{
    const wxString plain = folder + "/" + guide;
    wxString suffix;
    if (language.StartsWith("es"))
        suffix = "_esp";
    else if (language.StartsWith("fr"))
        suffix = "_fr";
    if (suffix.empty())
        return plain;
    const wxFileName name(guide);
    wxString localised = folder + "/" + name.GetName() + suffix;
    if (name.HasExt())
        localised += "." + name.GetExt();
    return wxFileName::FileExists(localised) ? localised : plain;
}

void chainHeaderPanel::OnHelpFile(wxCommandEvent&)
{
    QVX_SCOPE("chainHeaderPanel::OnHelpFile");
    if (!m_pXiPlugin)
        return;
    const wxString guide = wxString::FromUTF8(m_pXiPlugin->getUserGuideName());
    const wxString language = systemLanguage();
    QVX_LOG(QVX_LOG_VERBOSE, "Canonical language code is %s", static_cast<const char*>(language.utf8_str()));

    const std::string folder = qvxDataFolder();
    const wxString path = helpFilePath(wxString::FromUTF8(folder), guide, language);
    if (!qvxUserGuideIsThere(folder.empty() || guide.empty() ? wxString() : path))
        return;
    const HelpLauncher launch = g_helpLauncher ? g_helpLauncher : &launchWithDesktop;
    if (!launch(path))
        qvxTellNoGuideReader(path);
}

void chainHeaderPanel::OnAbout(wxCommandEvent&)
{
    if (m_pXiPlugin)
        m_pXiPlugin->OnOpenAbout(qvxWindowHandleOf(this));
}

void chainHeaderPanel::OnButtonOptions(wxCommandEvent&)
{
    QVX_SCOPE("chainHeaderPanel::OnButtonOptions");
    if (!m_pXiPlugin)
        return;
    Cvxoptions dialog(this, Cvxoptions::kDialogId, wxGetTranslation("Options..."), wxDefaultPosition, wxSize(400, 300),
                      wxDEFAULT_DIALOG_STYLE);
    dialog.setPlugin(m_pXiPlugin);
    dialog.ShowModal();
    m_pXiPlugin->loadEngineOptions();
}
