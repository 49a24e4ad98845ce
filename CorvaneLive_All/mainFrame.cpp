/*
 * Runs the program's main window: it builds the menus, fills the splash, tests the processor's
 * arithmetic and passes commands on to the host and the two device services. The constructor
 * finishes the wiring before the event loop can deliver a timer event; the one-shot start timer
 * then prepares and starts audio, and after it MIDI. A second timer checks the stream and rewrites
 * the title. Closing first marks the program as ending, which the device dialogs, the start timer
 * and the snapshot command check before they go on. The destructor stops the timers before it
 * takes the services down.
 */
#include "CorvaneLive_All/mainFrame.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include <wx/busyinfo.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CorvaneLive_All/Audiodevices.h"
#include "CorvaneLive_All/Mididevices.h"
#include "CorvaneLive_All/MyApp.h"
#include "engine/core/qvxcGenericNative.h"
#include "gui/hooks/qvxProgramEnding.h"
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "storage/programs/qvxOptions.h"
#include "widgets/splash/qvxSplash.h"
#include "CorvaneTrionGui/main/qvxUserGuide.h"

namespace {

// XRCID gives the same number for the same name throughout a run, so an entry made under one of
// these names reaches the matching line of the event table. customMenuId(3), for example, is the
// id of IDS_CUSTOM_MENU_3.
wxWindowID customMenuId(int n)
{
    return XRCID(wxString::Format("IDS_CUSTOM_MENU_%d", n));
}

// The "website" option of options.ini, empty where none is set.
std::string webSiteAddress()
{
    qvxTextFile* options = qvxOptions::openOptions(false);
    // Held in a string of its own, so it stays valid once the options are closed.
    const std::string address = qvxOptions::readOptionString(options, "website", "");
    qvxOptions::closeOptions(options);
    return address;
}

// The speed test's values live in static storage so the loop is not
// optimised away.
int32_t s_whole;
float s_fraction;
double s_errorSum;

} // namespace

wxString mainFrame::portAudioVersionLine()
{
    // The library's own words for its version; the revision hash after them
    // would run past the splash.
    wxString text = wxString::FromUTF8(Pa_GetVersionText());
    // With "PortAudio V19.6.0-devel, revision abc" the cut falls at the comma; a text without a
    // revision is used whole.
    const int revision = text.Find(", revision");
    return revision == wxNOT_FOUND ? text : text.Left(size_t(revision));
}

// The eight custom entries share one handler, which works out the number from the id; a ninth
// needs a line here and a higher limit in OnCustomMenu. Where an id has both a menu and a button
// line, either control leads to the same command.
wxBEGIN_EVENT_TABLE(mainFrame, wxFrame)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_0"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_1"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_2"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_3"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_4"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_5"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_6"), mainFrame::OnCustomMenu)
    EVT_MENU(XRCID("IDS_CUSTOM_MENU_7"), mainFrame::OnCustomMenu)
    EVT_CLOSE(mainFrame::OnClose)
    EVT_MENU(wxID_EXIT, mainFrame::OnQuit)
    EVT_MENU(wxID_ABOUT, mainFrame::OnAbout)
    EVT_MENU(XRCID("IDS_AUDIO_DEVICES"), mainFrame::OnAudioDevices)
    EVT_BUTTON(XRCID("IDS_AUDIO_DEVICES"), mainFrame::OnAudioDevices)
    EVT_MENU(XRCID("IDS_MIDI_DEVICES"), mainFrame::OnMidiDevices)
    EVT_BUTTON(XRCID("IDS_MIDI_DEVICES"), mainFrame::OnMidiDevices)
    EVT_MENU(XRCID("IDS_MIDI_MAP"), mainFrame::OnMidiMap)
    EVT_MENU(XRCID("IDS_SAVE_SNAPSHOTS"), mainFrame::OnSaveSnapshots)
    EVT_TIMER(mainFrame::TIMER_MIDI, mainFrame::OnTimerMidi)
    EVT_TIMER(mainFrame::TIMER_START_AUDIO, mainFrame::OnTimerStartAudio)
    EVT_TIMER(mainFrame::TIMER_CPU_LOAD, mainFrame::OnTimerCpuLoad)
    EVT_MENU(XRCID("IDS_USERGUIDE"), mainFrame::OnUserguide)
    EVT_BUTTON(XRCID("IDS_USERGUIDE"), mainFrame::OnUserguide)
    EVT_MENU(XRCID("IDS_WEBSITE"), mainFrame::OnWebsite)
    EVT_BUTTON(XRCID("IDS_WEBSITE"), mainFrame::OnWebsite)
wxEND_EVENT_TABLE()

mainFrame::mainFrame(const wxString& title)
    : wxFrame(nullptr, -1, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      m_cpuTimer(this, TIMER_CPU_LOAD), m_title(title),
      m_audio(&g_pMyApp->getHost(), &g_pMyApp->getPreferences(), &m_devices),
      m_midi(&g_pMyApp->getHost(), &g_pMyApp->getPreferences(), &m_midiSource, this)
{
    // m_audio and m_midi are given the addresses of m_devices and m_midiSource, so those two must
    // stay declared above them: members are built in the order of declaration and destroyed in
    // reverse.
    QVX_SCOPE("mainFrame::mainFrame");
    qvxFormatWrapper& host = g_pMyApp->getHost();
    const std::string folder = qvxDataFolder();

    const wxString icon = wxString::FromUTF8(folder + "/skins/live.ico");
    if (wxFileName::FileExists(icon)) {
        wxLogNull quiet;   // a damaged icon is no reason for a box at start
        SetIcon(wxIcon(icon, wxBITMAP_TYPE_ICO));
    } else {
        QVX_LOG(QVX_LOG_WARNING, "No icon at %s", static_cast<const char*>(icon.utf8_str()));
    }

    buildMenuBar();

    const wxString splash = wxString::FromUTF8(folder + "/skins/splash.jpg");
    // The new object is not kept here; it is reached through g_pQvxSplash, and a null there after
    // construction is taken as no picture.
    new qvxSplash(this, splash, 2000, 6000);
    // Noted now because g_pQvxSplash alone cannot tell later whether a splash was ever made.
    m_bHadSplash = g_pQvxSplash != nullptr;
    if (g_pQvxSplash) {
        addSplashLine(wxString::FromUTF8(host.getVendorAndProductName()));
        addSplashLine(" ");
        Xi_miscNativeAccess* wide = host.getDoubleEngine(0);
        // Only a current engine that is channel 0's double engine counts as 64 bit; with no such
        // engine the line says 32 bit.
        const bool is64 = wide && host.getCurrentEngine() == wide;
        addSplashLine(wxString(is64 ? "64 bit DSP" : "32 bit DSP") + " / x86_64 binary");
        addSplashLine(" ");
        addSplashLine(portAudioVersionLine());
        addSplashLine(" ");
        addSplashLine(wxString::FromUTF8(host.getThanksCredits()));
        addSplashLine(wxString::FromUTF8(host.getLibraryCredits()));
        addSplashLine(" ");
        if (isLoggingOn())
            addSplashLine("Logging is turned on");
        addSplashLine(" ");
    } else {
        QVX_LOG(QVX_LOG_WARNING, "No splash picture at %s", static_cast<const char*>(splash.utf8_str()));
    }

    // Runs after the lines above because it adds its own timing below them.
    systemsCheck();

    // The devices wait for the event loop, so the constructor returns without opening them. It
    // also means that wireServices below has run before a device dialog can be asked for.
    m_pStartTimer = std::make_unique<wxTimer>(this, TIMER_START_AUDIO);
    if (!m_pStartTimer->StartOnce(START_DELAY_MS))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");

    // Starting values, so the host has a rate and a channel count before a stream exists;
    // startAudio sets both again for the stream it opens.
    host.setExternalSampleRate(44100.0f);
    host.setChannels(2);
    wireServices();
    m_cpuTimer.Start(CPU_INTERVAL_MS);
}

mainFrame::~mainFrame()
{
    QVX_SCOPE("mainFrame::~mainFrame");
    // Timers go first, so no tick reaches a service that is being taken down.
    m_cpuTimer.Stop();
    m_pStartTimer.reset();
    // The stream is stopped before PortAudio is shut down. unprepareAudioSubSystem calls stopAudio
    // as well, which by then finds no stream and only logs that.
    m_audio.stopAudio();
    m_audio.unprepareAudioSubSystem();
    m_midi.stopMidi();
    m_midi.unprepareMidiSubSystem();
    if (g_pMyApp)
        g_pMyApp->forgetFrame(this);
}

bool mainFrame::isLoggingOn()
{
    return wxLog::IsEnabled() && wxLog::GetActiveTarget() != nullptr;
}

// The entries are chosen once, during construction: logging turned on or a web address set later
// adds none until the next start. The menus pass to the bar and the bar to the frame, so nothing
// is deleted here.
void mainFrame::buildMenuBar()
{
    auto* file = new wxMenu;
    file->Append(XRCID("IDS_AUDIO_DEVICES"), _("Audio devices"), _("Audio devices"));
    file->Append(XRCID("IDS_MIDI_DEVICES"), _("MIDI devices"), _("MIDI devices"));
    file->Append(XRCID("IDS_MIDI_MAP"), _("MIDI mapping"), _("MIDI mapping"));
    if (isLoggingOn())
        file->Append(XRCID("IDS_SAVE_SNAPSHOTS"), _("Save snapshots"), _("Save snapshots"));
    file->Append(wxID_EXIT, _("E&xit\tAlt-X"), _("Quit this program"));

    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, _("&About..."), wxEmptyString);
    help->Append(XRCID("IDS_USERGUIDE"), _("Userguide"), _("Userguide"));
    // An entry with no address behind it would only lead to a box saying so.
    if (!webSiteAddress().empty())
        help->Append(XRCID("IDS_WEBSITE"), _("Go to web site"), _("Go to web site"));

    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(help, _("&Help"));
    // The host gets the bar after File and Help are in place, so what it appends follows them, and
    // before the frame shows the bar.
    g_pMyApp->getHost().extendMenuBar(qvxMenuBarHandleOf(bar));
    SetMenuBar(bar);
}

void mainFrame::addSplashLine(const wxString& line)
{
    if (g_pQvxSplash)
        g_pQvxSplash->addLine(line);
}

void mainFrame::wireServices()
{
    // Both hooks look at g_pQvxSplash on each call, since the splash may close between two lines
    // of a device search; later lines are then dropped. No pause hook is set here, so qvxLiveAudio
    // sleeps on this thread between device names.
    qvxSplashLines splash;
    splash.addLine = [](const std::string& line) {
        if (g_pQvxSplash)
            g_pQvxSplash->addLine(wxString::FromUTF8(line));
    };
    splash.replaceLastLine = [](const std::string& line) {
        if (g_pQvxSplash)
            g_pQvxSplash->replaceLastLine(wxString::FromUTF8(line));
    };
    m_audio.setSplash(splash);
    m_midi.setSplash(splash);

    // The dialogs edit the services' settings in place at each pick; the
    // services store them and restart afterwards.
    // Once the program is ending no dialog opens: the settings stay as they are.
    m_audio.setDeviceChoice([this](qvxAudioSettings& settings, const std::string& message) {
        if (qvxProgramIsEnding())
            return;
        Audiodevices dialog(this, 10000, _("Audio devices"), wxDefaultPosition, wxSize(300, 16),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        // The dialog works through pointers into the service's own settings. That holds because it
        // is modal and destroyed before this function returns.
        dialog.init(m_devices, &settings.technology, &settings.inputDevice, &settings.outputDevice,
                    &settings.sampleRate, &settings.bufferMultiplier, wxString::FromUTF8(message));
        dialog.ShowModal();
    });
    m_midi.setDeviceChoice([this](int32_t& device) {
        if (qvxProgramIsEnding())
            return;
        Mididevices dialog(this, 10000, _("MIDI devices"), wxDefaultPosition, wxSize(300, -1),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog.init(m_midiSource, &device);
        dialog.ShowModal();
    });
}

void mainFrame::showWithoutSplash()
{
    // Asks the noted flag and not g_pQvxSplash: a splash that has already closed would otherwise
    // look as if there had been none.
    if (!m_bHadSplash)
        Show(true);
}

void mainFrame::systemsCheck()
{
    QVX_SCOPE("mainFrame::systemsCheck");
    const float finite32 = 36753.0f;
    const double finite64 = 36753.0;
    QVX_LOG(QVX_LOG_STATUS, "Test of 32 bit finite. Value: %f wxFinite: %d", double(finite32),
            int(std::isfinite(finite32)));
    QVX_LOG(QVX_LOG_STATUS, "Test of 64 bit finite. Value: %f wxFinite: %d", finite64, int(std::isfinite(finite64)));
    QVX_LOG(QVX_LOG_STATUS, "Denormals dealt with in software.");

    // volatile: each step must run on the processor, with its flush modes,
    // not be folded by the compiler.
    volatile float x32 = 1.0f;
    // Each step multiplies by 0.09, so the value leaves the normal float range (about 1.18e-38) at
    // the 37th step: 0.09^36 is about 2.3e-38, 0.09^37 about 2.0e-39. The loop then ends with i =
    // 36, well before its limit.
    for (int i = 0; i < 100; ++i) {
        x32 = x32 * 0.09f;
        const float value = x32;
        uint32_t word;
        // Copying the bytes gives the bit pattern without the aliasing trouble of a pointer cast.
        std::memcpy(&word, &value, sizeof word);
        QVX_LOG(QVX_LOG_STATUS, "32 bit Denormal test, float: %.020g, uint word: 0x%08x.", double(value), word);
        if (value == 0.0f)
            QVX_LOG(QVX_LOG_STATUS, "Reached zero after %d iterations.", i);
        // All exponent bits zero means a denormal or zero. A processor that flushes denormals
        // therefore ends the loop at the same step, but logs the zero line as well.
        if ((word & 0x7f800000u) == 0) {
            QVX_LOG(QVX_LOG_STATUS, "Reached 32 bit denormal after %d iteration.", i);
            break;
        }
    }

    // The same factor as above, widened from float, so both tests shrink at the same pace.
    const double factor = double(0.09f);
    volatile double x64 = 1.0;
    // Normal doubles reach down to about 2.2e-308, which this passes at the 295th step, i = 294;
    // 500 leaves room to spare.
    for (int i = 0; i < 500; ++i) {
        x64 = x64 * factor;
        const double value = x64;
        uint64_t word;
        std::memcpy(&word, &value, sizeof word);
        // The low half of the pattern is printed first, the half with sign and exponent second.
        QVX_LOG(QVX_LOG_STATUS, "64 bit Denormal test, double: %.020g, uint word: 0x%08x 0x%08x.", value,
                uint32_t(word), uint32_t(word >> 32));
        if (value == 0.0)
            QVX_LOG(QVX_LOG_STATUS, "Reached zero after %d iterations.", i);
        if ((word & 0x7ff0000000000000ull) == 0) {
            QVX_LOG(QVX_LOG_STATUS, "Reached 64 bit denormal after %d iteration.", i);
            break;
        }
    }

    // Values reach at most 999 * 0.057, about 56.9, and every odd entry is negated, so the loop
    // below meets both signs.
    float table[1024];
    for (int i = 0; i < 1024; ++i) {
        table[i] = float(std::rand() % 1000) * 0.057f;
        if (i & 1)
            table[i] = -table[i];
    }
    const auto start = std::chrono::steady_clock::now();
    s_errorSum = 0.0;
    // 10240 passes over 1024 values make about 10.5 million splits, enough work to give a time in
    // milliseconds.
    for (int pass = 0; pass < 10240; ++pass) {
        for (float x : table) {
            s_whole = int32_t(x);
            // Conversion to int cuts toward zero, so a negative value needs one less to have its
            // whole part below it: -2.5 gives -2, then -3, and a fraction of 0.5.
            if (x < 0.0f)
                s_whole -= 1;
            const float whole = float(s_whole);
            s_fraction = x - whole;
            // Whole part and fraction must add up to x again, so what collects here is rounding
            // error.
            s_errorSum = s_errorSum + std::fabs(whole + s_fraction - x);
        }
    }
    const long elapsed =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // Spread over about 10.5 million splits, 100 is an average error of roughly 0.00001 each;
    // anything up to that passes as rounding.
    if (s_errorSum > 100.0)
        qvxMessage(QVX_MSG_OK, "Algorithm error!");
    addSplashLine(wxString::Format("Systems check %ld ms.", elapsed));
}

void mainFrame::OnTimerStartAudio(wxTimerEvent&)
{
    QVX_SCOPE("mainFrame::OnTimerStartAudio");
    // From here startTimerPending answers false, and OnClose has no timer left to drop.
    m_pStartTimer.reset();
    // The end began while a box or dialog held the close up: nothing starts.
    if (qvxProgramIsEnding())
        return;
    // Preparing can already open the stream, when it has to ask for devices and OnAudioDevices
    // starts it; startAudio then finds it open and returns at once. The results are not looked at,
    // so MIDI starts even where audio failed.
    m_audio.prepareAudioSubSystem();
    m_audio.startAudio();
    m_midi.prepareMidiSubSystem();
    m_midi.startMidi();
}

void mainFrame::OnTimerCpuLoad(wxTimerEvent&)
{
    qvxFormatWrapper& host = g_pMyApp->getHost();
    // Must come first: it may drop a stream whose server is gone, and the branches below depend on
    // what is left.
    m_audio.checkStream();
    if (m_audio.serverLost() && !m_audio.isStreamOpen()) {
        // -1 says that there is no stream to measure, which differs from 0, the load of an idle
        // one.
        host.showCpuLoad(-1.0f);
        SetTitle(m_title + " - no sound: the sound server went away");
    } else if (m_audio.isStreamOpen()) {
        const double load = m_audio.pollCpuUsage();
        host.showCpuLoad(float(load));
        // Built from m_title each time, so a new figure replaces the last one and does not pile up
        // behind it.
        SetTitle(m_title + wxString::Format(" - CPU: %.1f %%", load));
    } else {
        host.showCpuLoad(-1.0f);
        SetTitle(m_title);
    }
}

void mainFrame::OnTimerMidi(wxTimerEvent&)
{
    m_midi.OnTimerMidi();
}

void mainFrame::OnAudioDevices(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnAudioDevices");
    m_audio.OnAudioDevices();
}

void mainFrame::OnMidiDevices(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnMidiDevices");
    m_midi.OnMidiDevices();
}

void mainFrame::OnAbout(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnAbout");
    g_pMyApp->getHost().OnOpenAbout(qvxWindowHandleOf(this));
}

void mainFrame::OnMidiMap(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnMidiMap");
    g_pMyApp->getHost().openMidiMap(qvxWindowHandleOf(this), -1, -1);
}

void mainFrame::OnCustomMenu(wxCommandEvent& event)
{
    QVX_SCOPE("mainFrame::OnCustomMenu");
    // XRCID numbers need not follow one another, so the ids are compared one by one and not
    // subtracted. The host receives the index, 0 to 7.
    for (int n = 0; n < 8; ++n) {
        if (event.GetId() == customMenuId(n)) {
            g_pMyApp->getHost().customMenuCommand(n);
            return;
        }
    }
}

void mainFrame::OnQuit(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnQuit");
    // Goes through OnClose like the close box; true means that the close cannot be vetoed.
    Close(true);
}

void mainFrame::OnClose(wxCloseEvent& event)
{
    // Exit, the close box or a signal: the end has begun, and nothing opens
    // or starts from here on.
    qvxBeginEnding();
    // The window is destroyed only when the loop is next idle; a start timer
    // due meanwhile must not open audio in a closing frame.
    m_pStartTimer.reset();
    // A splash (the start-up one, the about box) goes at once with the frame
    // it would show: it neither shows the closing frame again nor keeps
    // taking the top while the frame waits to be destroyed.
    qvxSplash::closeSplashesOf(this);
    // Leaves the event to the toolkit's own handling, which destroys the frame. Without it the
    // window would stay open in a program already marked as ending.
    event.Skip();
}

namespace {

// Null stands for launchWithDesktop; the choice is made at each command, so a new launcher counts
// from the next one.
mainFrame::GuideLauncher g_guideLauncher = nullptr;
// Null stands for launchBrowser in the same way.
mainFrame::GuideLauncher g_webLauncher = nullptr;

bool launchWithDesktop(const wxString& path)
{
    // The path goes to the desktop's opener as one argument, never through
    // a command line of our own.
    return wxLaunchDefaultApplication(path);
}

bool launchBrowser(const wxString& address)
{
    // The toolkit's own complaint would reach the player as a bare log
    // line, or not at all: the program says it in its own box.
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(address);
}

}  // namespace

void mainFrame::setGuideLauncher(GuideLauncher launcher)
{
    g_guideLauncher = launcher;
}

void mainFrame::setWebLauncher(GuideLauncher launcher)
{
    g_webLauncher = launcher;
}

void mainFrame::OnUserguide(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnUserguide");
    const std::string folder = qvxInstallationFolder();
    const wxString path = wxString::FromUTF8(folder + "/userguide.pdf");
    // With no installation folder the path would read "/userguide.pdf", a file at the root, so an
    // empty path is passed in its place.
    if (!qvxUserGuideIsThere(folder.empty() ? wxString() : path))
        return;
    const GuideLauncher launch = g_guideLauncher ? g_guideLauncher : &launchWithDesktop;
    if (!launch(path))
        qvxTellNoGuideReader(path);
}

void mainFrame::OnWebsite(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnWebsite");
    // Read again at each command, so the address now in the options counts and not the one the
    // menu was built with. A button with this id can lead here even when the menu has no entry.
    const std::string address = webSiteAddress();
    if (!qvxWebSiteIsSet(address))
        return;
    const GuideLauncher launch = g_webLauncher ? g_webLauncher : &launchBrowser;
    if (launch(wxString::FromUTF8(address)))
        return;
    QVX_LOG(QVX_LOG_WARNING, "No browser opens %s", address.c_str());
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "Could not open the web site:\n%s\n\nNo web browser could be started on this system. Install one, "
               "or open the address above in one you have.",
               address.c_str());
}

wxString mainFrame::snapshotsBusyText()
{
    return _("Writing every module's page and picture and measuring its CPU load.\n"
             "The rack stays as it is and plays on.");
}

void mainFrame::OnSaveSnapshots(wxCommandEvent&)
{
    QVX_SCOPE("mainFrame::OnSaveSnapshots");
    qvxFormatWrapper& host = g_pMyApp->getHost();
    {
        // Seconds of work on this thread: the player sees what it is, and
        // that the rack plays on meanwhile.
        wxBusyCursor busy;
        // The cursor and this notice last until the block closes, so both are gone before the text
        // files are written.
        wxBusyInfo info(wxBusyInfoFlags().Parent(this).Title(_("Save snapshots")).Text(snapshotsBusyText()));
        host.writeModuleSnapshots();
        // A signal or Exit during the pages: the end waits for this command,
        // which leaves the seconds of measuring out.
        if (!qvxProgramIsEnding())
            host.measureModuleLoad();
    }
    if (qvxProgramIsEnding())
        return;

    std::string folder = qvxInstallationFolder();
    if (folder.empty())
        return;
    // The texts are written only where docs/skins already exists; the folder is never created
    // here.
    qvxStripFileName(folder);
    folder += "/docs/skins";
    if (!wxDir::Exists(wxString::FromUTF8(folder)))
        return;
    const std::pair<const char*, std::string> texts[] = {{"/credits.txt", host.getThanksCredits()},
                                                         {"/copyrights.txt", host.getLibraryCredits()}};
    for (const auto& [name, text] : texts) {
        // An existing file is the user's: it is never overwritten.
        const wxString path = wxString::FromUTF8(folder + name);
        if (wxFileName::Exists(path))
            continue;
        wxLogNull quiet;
        wxFile file;
        // Create is told not to overwrite either, which covers a file that appears after the check
        // above. One that cannot be created is passed over quietly.
        if (file.Create(path, false, wxS_IRUSR | wxS_IWUSR | wxS_IRGRP | wxS_IWGRP |
                                                                       wxS_IROTH | wxS_IWOTH))
            file.Write(text.data(), text.size());
    }
}
