// CorvaneLive's one window: menus, the splash while the program starts, a
// floating-point check, audio and MIDI started 2500 ms after construction,
// the stream's CPU load in the title and the commands of the program. The
// rack itself lives in the panel MyApp puts into it. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <string>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxLiveMidi.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "CorvaneLive_All/qvxPmSource.h"

class mainFrame : public wxFrame {
public:
    static constexpr int TIMER_MIDI = 100;         // MIDI poll (qvxLiveMidi's)
    static constexpr int TIMER_START_AUDIO = 101;  // once, 2500 ms after construction
    static constexpr int TIMER_CPU_LOAD = 103;     // title every 250 ms
    static constexpr int START_DELAY_MS = 2500;
    static constexpr int CPU_INTERVAL_MS = 250;

    explicit mainFrame(const wxString& title);
    ~mainFrame() override;

    // Logs the floating-point behaviour of this processor and time a small
    // loop; a wrong result is said in a message box.
    void systemsCheck();
    // The splash shows the frame; without a splash picture the frame shows
    // itself (called once the rack is in place).
    void showWithoutSplash();

    // The splash's line on PortAudio: its version text, as "PortAudio V19.6.0-devel".
    static wxString portAudioVersionLine();

    // What "Save snapshots" says while it runs.
    static wxString snapshotsBusyText();

    // Whether wx logging is on with an active target (the session log).
    static bool isLoggingOn();

    // What opens the user guide: the desktop's default application unless
    // tests put their own (null: the desktop again). True when it opened.
    using GuideLauncher = bool (*)(const wxString& path);
    static void setGuideLauncher(GuideLauncher launcher);
    // What opens the web site: the default browser unless tests put their
    // own (null: the browser again). True when it opened.
    static void setWebLauncher(GuideLauncher launcher);

    qvxLiveAudio& getAudio() { return m_audio; }
    qvxLiveMidi& getMidi() { return m_midi; }
    bool startTimerPending() const { return m_pStartTimer != nullptr; }

private:
    void buildMenuBar();
    void addSplashLine(const wxString& line);
    void wireServices();

    void OnCustomMenu(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnAudioDevices(wxCommandEvent& event);
    void OnMidiDevices(wxCommandEvent& event);
    void OnMidiMap(wxCommandEvent& event);
    void OnSaveSnapshots(wxCommandEvent& event);
    void OnUserguide(wxCommandEvent& event);
    void OnWebsite(wxCommandEvent& event);
    void OnTimerMidi(wxTimerEvent& event);
    void OnTimerStartAudio(wxTimerEvent& event);
    void OnTimerCpuLoad(wxTimerEvent& event);

    std::unique_ptr<wxTimer> m_pStartTimer;   // until it fired
    wxTimer m_cpuTimer;
    wxString m_title;                         // the CPU display appends to it
    bool m_bHadSplash = false;                // a splash was made and shows the frame

    qvxPaDeviceTableReal m_devices;
    qvxPmSourceReal m_midiSource;
    qvxLiveAudio m_audio;
    qvxLiveMidi m_midi;

    wxDECLARE_EVENT_TABLE();
};
