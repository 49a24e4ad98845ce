// CorvaneLive's application: one engine host interface and one preference
// store for the process, the main frame that plays the rack, and the last
// rack kept in "live_preset.dat" between runs.
#pragma once

#include <wx/app.h>

#include "CorvaneLive_All/qvxFormatWrapperLive.h"
#include "base/preferences/qvxPref.h"

#include <memory>
#include <string>
#include <vector>

class mainFrame;
class qvxInstanceLock;

class MyApp : public wxApp {
public:
    MyApp();
    ~MyApp() override;
    bool OnInit() override;
    int OnExit() override;

    qvxFormatWrapperLive& getHost() { return m_host; }
    qvxPref& getPreferences() { return m_preferences; }
    // The main frame while it exists; the frame clears it as it goes.
    mainFrame* getFrame() const { return m_pFrame; }
    void forgetFrame(const mainFrame* frame)
    {
        if (m_pFrame == frame)
            m_pFrame = nullptr;
    }

    // "<data folder>/live_preset.dat"; empty without a data folder.
    static std::string livePresetPath();

    // Whether this run keeps nothing at its end: another CorvaneLive held
    // the data folder's lock and the player chose to start anyway.
    bool savesNothing() const { return m_bSavesNothing; }

    // The player answered No to starting beside a running CorvaneLive: the
    // start did not fail, so the process ends with status 0.
    static bool declinedToStart();

    // The end began with a signal: nobody may be there to answer a box.
    void endedBySignal() { m_bEndedBySignal = true; }

private:
    // A file the end could not write, and why (errno; 0 when unknown).
    struct FailedWrite {
        std::string path;
        int error;
    };
    // Writes the rack to "live_preset.dat" and the preferences; the files
    // whose writing failed (their previous files are kept).
    std::vector<FailedWrite> saveAtEnd();
    // Why it was not written, in words for the box.
    static std::string whyNotWritten(const FailedWrite& file);
    // The data folder's "live.lock"; when another instance holds it, asks
    // whether to start without saving. False: the player chose not to start.
    bool takeInstanceLock(const std::string& folder);

    qvxFormatWrapperLive m_host;
    // Declared after the host, so it is destroyed (and saves) first.
    qvxPref m_preferences;
    mainFrame* m_pFrame = nullptr;
    std::unique_ptr<qvxInstanceLock> m_pInstanceLock;   // held for the whole run
    bool m_bSavesNothing = false;
    bool m_bEndedBySignal = false;
};

// The process's application, set first thing in OnInit.
extern MyApp* g_pMyApp;

// Ctrl-C and SIGTERM close the frame as "Exit" does, so the rack is saved.
void qvxCloseOnSignal(int signal);
