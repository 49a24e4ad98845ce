// The modal dialog in which the user of CorvaneLive picks the driver
// technology (a PortAudio host API), the input and output device and the
// sample rate. It edits the caller's variables the moment an entry is
// picked, so it has no cancel; it neither stores preferences nor touches a
// stream. While it shows, the technology and device variables hold what
// their lists show: every refill writes its selection back.
//
// A device selection is -1 for none, else the PortAudio device index in its
// low 16 bits and a channel code s in its high 16 bits: 0 the whole device;
// for k = 0, 1 ...: 3k + 1 channel 2k alone, 3k + 2 channel 2k + 1 alone,
// 3k + 3 the pair of both. Only the CoreAudio lists offer channels; every
// host API here lists whole devices. The ASIO control panel and channel
// names have no source on this platform, so "Control panel..." stays
// disabled.
//
// The sample-rate list shows the rate the stream will open with: the chosen
// one, or under JACK the server's, shown in the same form ("48.000") and not
// to be picked; the chosen rate is kept meanwhile.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class qvxPaDeviceTable;
class wxButton;
class wxChoice;
class wxStaticText;

class Audiodevices : public wxDialog {
public:
    static constexpr wxWindowID ID_TECHNOLOGY = 10001;
    static constexpr wxWindowID ID_INPUT = 10002;
    static constexpr wxWindowID ID_OUTPUT = 10003;
    static constexpr wxWindowID ID_DONE = 10004;
    static constexpr wxWindowID ID_CONTROL_PANEL = 10005;
    static constexpr wxWindowID ID_INTRO = 10006;
    static constexpr wxWindowID ID_SAMPLE_RATE = 10007;

    Audiodevices();
    Audiodevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                 long style);
    ~Audiodevices() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Fills the lists from the device table and the caller's variables and
    // writes the device selections back. None of the pointers is owned; all
    // must outlive the dialog. The multiplier passes through unchanged.
    void init(qvxPaDeviceTable& devices, int32_t* technology, int32_t* inputDevice, int32_t* outputDevice,
              int32_t* sampleRate, int32_t* bufferMultiplier, const wxString& message);

private:
    enum class Direction { input, output };

    void createControls();
    void refreshLists();
    void fillChannelChoices(Direction direction);
    void fillSampleRates();

    void OnTechnology(wxCommandEvent& event);
    void OnInputDevice(wxCommandEvent& event);
    void OnOutputDevice(wxCommandEvent& event);
    void OnSampleRate(wxCommandEvent& event);
    void OnControlPanel(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

    qvxPaDeviceTable* m_pDevices = nullptr;   // PortAudio's queries; not owned; null until init
    int32_t* m_pTechnology = nullptr;         // caller's host API type number
    int32_t* m_pInputDevice = nullptr;        // caller's input device selection
    int32_t* m_pOutputDevice = nullptr;       // caller's output device selection
    int32_t* m_pSampleRate = nullptr;         // caller's rate in Hz
    int32_t* m_pBufferMultiplier = nullptr;   // caller's; never written here
    wxStaticText* m_pIntro = nullptr;         // the text at the top; owned by the dialog
    wxChoice* m_pTechnologyList = nullptr;    // entries carry the type number
    wxChoice* m_pInputList = nullptr;         // entries carry the device selection
    wxChoice* m_pOutputList = nullptr;        // entries carry the device selection
    wxChoice* m_pSampleRateList = nullptr;    // entries carry the rate in Hz
    wxButton* m_pControlPanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS(Audiodevices);
    wxDECLARE_EVENT_TABLE();
};
