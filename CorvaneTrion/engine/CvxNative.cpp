/*
 * Answers what the GUI asks of the engine: the window size, the tweak dialog, the about box and
 * the life of the main panel. The panel is held in m_pGUI, which OnCreateGUI stores and
 * OnDestroyGUI clears; the other methods load it once into a local and skip the GUI work when it
 * is null. The options, the parameter map and the chain are touched under m_lock, while the
 * dialogs and the host are called with no lock taken here.
 */
#include "CorvaneTrion/engine/CvxNative.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <wx/version.h>

#include "CorvaneTrion/engine/CvxModuleMemory.h"
#include "base/core/qvxAppPaths.h"
#include "engine/core/qvxDisplayMetrics.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxGUISink.h"
#include "engine/core/qvxHostHooks.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

namespace {

// One module panel row of the rack.
constexpr int32_t QVX_RACK_WIDTH = 750;
// ZtmGUI divides the window height by its own kUnitHeight to get the number of units back, so the
// two constants must agree: 8 modules give 512 pixels here and 512 / 64 = 8 units there.
constexpr int32_t QVX_RACK_UNIT = 64;

#if defined(__x86_64__)
constexpr const char* QVX_BINARY = "x86_64";
#elif defined(__i386__)
constexpr const char* QVX_BINARY = "ia32";
#else
constexpr const char* QVX_BINARY = "native";
#endif

// __DATE__ is "Mmm dd yyyy".
std::string buildYear()
{
    // The year is the last four characters: "Jan 02 2031" has 11, so the copy starts at offset 7.
    // The length test keeps the start from falling before the string.
    const char* date = __DATE__;
    return std::strlen(date) >= 4 ? std::string(date + std::strlen(date) - 4) : std::string(date);
}

}

template <typename T, int Q>
CvxNative<T, Q>::CvxNative(qvxHostHooks* host) : qvxcGenericNative<T, Q>(host)
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative", "CvxNative"));
}

template <typename T, int Q>
CvxNative<T, Q>::~CvxNative()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative", "~CvxNative"));
}

template <typename T, int Q>
qvxGUISize CvxNative<T, Q>::getModuleHeight()
{
    // OnCreateGUI already holds this lock when a new ZtmGUI asks for its size, so the lock must
    // let the same thread take it again.
    qvxEngineLock lock(this->m_lock);
    this->loadEngineOptions();
    this->m_iModuleHeight = this->m_iModuleHeightOption;
    QVX_LOG(QVX_LOG_STATUS, "Using module height of %d modules", this->m_iModuleHeight);
    return qvxGUISize{QVX_RACK_WIDTH + qvxGetDisplayMetrics().verticalScrollbar, this->m_iModuleHeight * QVX_RACK_UNIT};
}

template <typename T, int Q>
int32_t CvxNative<T, Q>::openModuleTweak(qvxPanelHandle panel)
{
    qvxGUISink* gui = this->m_pGUI.load();
    // The GUI is tested first, so that a missing one leaves the flag clear. The exchange tests and
    // sets in one step, so two callers cannot both go on.
    if (!gui || this->m_bTweakOpen.exchange(true))
        return 0;
    gui->runTweakDialog(panel);
    // The flag is down before the deferred edit is applied, so a tweak request made from then on
    // is accepted.
    this->m_bTweakOpen.store(false);
    this->applyDeferredEdit();
    return 0;
}

template <typename T, int Q>
std::string CvxNative<T, Q>::getLibraryCredits()
{
    return "This program uses wxWidgets (copyright Julian Smart, Vadim Zeitlin, Stefan Csomor, Robert Roebling "
           "and the wxWidgets team), PortAudio (copyright Ross Bencina, Phil Burk and the PortAudio contributors), "
           "PortMidi (copyright Roger B. Dannenberg and the PortMidi contributors) and FFTW (copyright Matteo Frigo "
           "and the Massachusetts Institute of Technology). Our thanks to their authors for their work and for "
           "sharing it.";
}

template <typename T, int Q>
std::string CvxNative<T, Q>::getThanksCredits()
{
    return "Thanks to everyone who played through the early builds, measured amplifiers and cabinets with us and "
           "told us honestly how it sounded.";
}

template <typename T, int Q>
std::vector<std::string> CvxNative<T, Q>::getAboutLines()
{
    return {this->getVendorAndProductName() + " " + QVX_VERSION,
            std::string("Build date: ") + __DATE__,
            "(c) " + buildYear() + " " + this->getVendorName(),
            " ",
            std::string("Built with ") + "wxWidgets " + wxVERSION_NUM_DOT_STRING,
            std::string(Q != 0 ? "64 bit DSP" : "32 bit DSP") + " / " + QVX_BINARY + " binary",
            " ",
            getLibraryCredits(),
            " ",
            getThanksCredits()};
}

template <typename T, int Q>
void CvxNative<T, Q>::OnOpenAbout(qvxWindowHandle parent)
{
    qvxGUISink* gui = this->m_pGUI.load();
    if (!gui)
        return;
    const std::string folder = qvxDataFolder();
    // Without a data folder the image path stays empty, since "/skins/splash.jpg" alone would
    // point at the filesystem root.
    gui->showAbout(parent, folder.empty() ? std::string() : folder + "/skins/splash.jpg", getAboutLines());
}

template <typename T, int Q>
qvxGUISink* CvxNative<T, Q>::OnCreateGUI(qvxWindowHandle parent)
{
    qvxEngineLock lock(this->m_lock);
    qvxGUISink* gui = qvxMakeMainPanel(this, parent);
    // Stored once the maker has returned. A null result is stored too, and the other methods then
    // treat the engine as having no GUI.
    this->m_pGUI.store(gui);
    return gui;
}

template <typename T, int Q>
void CvxNative<T, Q>::OnDestroyGUI()
{
    qvxEngineLock lock(this->m_lock);
    // The pointer is cleared before the window goes, so a load made during the teardown finds no
    // GUI and a second call does nothing.
    if (qvxGUISink* gui = this->m_pGUI.exchange(nullptr))
        gui->destroyMainPanel();
}

template <typename T, int Q>
void CvxNative<T, Q>::OnRefreshGUI()
{
    qvxEngineLock lock(this->m_lock);
    if (qvxGUISink* gui = this->m_pGUI.load())
        gui->OnRefreshGUI();
}

template <typename T, int Q>
void CvxNative<T, Q>::OnBankChanged()
{
    if (qvxGUISink* gui = this->m_pGUI.load())
        gui->refreshPresetList();
    // The program names the host shows are those of the new bank.
    if (qvxHostHooks* host = this->getHost())
        host->parametersChangedAsAWhole();
}

template <typename T, int Q>
void CvxNative<T, Q>::OnProgramChanged()
{
    {
        // Another thread's edit of the rack may be swapping the chain.
        qvxEngineLock lock(this->m_lock);
        this->verifyParamMap(this->m_paramMap, this->m_chain);
    }
    // The block above has released its lock by now, so this method does not hold it while it calls
    // the GUI and the host.
    if (qvxGUISink* gui = this->m_pGUI.load())
        gui->refreshPresetList();
    // No automated change tells the host of a whole program: its own view
    // of the parameters (a generic window) would keep the old values.
    if (qvxHostHooks* host = this->getHost())
        host->parametersChangedAsAWhole();
}

template <typename T, int Q>
int64_t CvxNative<T, Q>::estimateModuleBytes(Xi_miscCoreAccess* module, float internalRate)
{
    // The longest block a module plans for, in engine samples (the 64-bit
    // engine runs at a multiple of the host's rate).
    const float host = this->getSampleRate();
    // An internal rate of 192000 over a host rate of 48000 gives 4, so an expected piece of 512
    // becomes 2048 samples. The factor stays at 1 or more, and a host rate of zero counts as 1.
    const double factor = host > 0.0f ? std::max(1.0, std::round(double(internalRate) / double(host))) : 1.0;
    // The cap keeps the figure within int32_t, whose largest value is 2147483647, for the cast
    // below.
    const double block = std::min(double(this->getExpectedHostPiece()) * factor, 1.0e9);
    return cvxEstimateModuleBytes(module, double(internalRate), int32_t(sizeof(T)), int32_t(block));
}

// The member definitions live in this .cpp, so another pair of T and Q needs its own instantiation
// here before other files can link to it.
template class CvxNative<float, 0>;
template class CvxNative<double, 1>;
