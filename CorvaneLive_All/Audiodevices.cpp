#include "CorvaneLive_All/Audiodevices.h"

#include "CorvaneLive_All/qvxHostApiNames.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

wxIMPLEMENT_DYNAMIC_CLASS(Audiodevices, wxDialog);

wxBEGIN_EVENT_TABLE(Audiodevices, wxDialog)
    EVT_CHOICE(Audiodevices::ID_TECHNOLOGY, Audiodevices::OnTechnology)
    EVT_CHOICE(Audiodevices::ID_INPUT, Audiodevices::OnInputDevice)
    EVT_CHOICE(Audiodevices::ID_OUTPUT, Audiodevices::OnOutputDevice)
    EVT_CHOICE(Audiodevices::ID_SAMPLE_RATE, Audiodevices::OnSampleRate)
    EVT_BUTTON(Audiodevices::ID_CONTROL_PANEL, Audiodevices::OnControlPanel)
    EVT_BUTTON(Audiodevices::ID_DONE, Audiodevices::OnDone)
wxEND_EVENT_TABLE()

namespace {

constexpr int32_t kChannelCodeUnit = 65536;   // the channel code sits in the high 16 bits
constexpr int kBorder = 5;

// Client data are plain integers carried in the pointer.
void* asClientData(int32_t value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

int32_t valueAt(const wxChoice* list, int index)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(index))));
}

// 0 for a whole device or a pair, 1 or 2 for a single channel. -1 (no
// device) reads as code 65535, a multiple of 3: whole devices and pairs.
int32_t channelKind(int32_t selection)
{
    return static_cast<int32_t>((static_cast<uint32_t>(selection) >> 16) % 3);
}

}  // namespace

Audiodevices::Audiodevices() = default;

Audiodevices::Audiodevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

Audiodevices::~Audiodevices() = default;

bool Audiodevices::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    m_pIntro = nullptr;
    m_pTechnologyList = m_pInputList = m_pOutputList = m_pSampleRateList = nullptr;
    m_pControlPanel = nullptr;

    // The lists' events end at the dialog instead of reaching the frame.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    createControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void Audiodevices::createControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    m_pIntro = new wxStaticText(this, ID_INTRO, _("Please select your devices."));
    m_pIntro->Wrap(280);
    column->Add(m_pIntro, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    column->Add(new wxStaticText(this, wxID_STATIC, _("Driver technology")), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP,
                kBorder);
    m_pTechnologyList = new wxChoice(this, ID_TECHNOLOGY, wxDefaultPosition, wxSize(250, -1));
    column->Add(m_pTechnologyList, 0, wxEXPAND | wxALL, kBorder);

    column->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL);

    column->Add(new wxStaticText(this, wxID_STATIC, _("Input device")), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP,
                kBorder);
    m_pInputList = new wxChoice(this, ID_INPUT);
    column->Add(m_pInputList, 0, wxEXPAND | wxALL, kBorder);

    column->Add(new wxStaticText(this, wxID_STATIC, _("Output device")), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP,
                kBorder);
    m_pOutputList = new wxChoice(this, ID_OUTPUT);
    column->Add(m_pOutputList, 0, wxEXPAND | wxALL, kBorder);

    column->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL);

    auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
    rateRow->Add(new wxStaticText(this, wxID_STATIC, _("Samplerate")), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    m_pSampleRateList = new wxChoice(this, ID_SAMPLE_RATE);
    m_pSampleRateList->SetHelpText(_("Please select one of the standard sample rates."));
    m_pSampleRateList->SetToolTip(_("Please select one of the standard sample rates."));
    rateRow->Add(m_pSampleRateList, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    column->Add(rateRow, 0, wxALIGN_RIGHT, 0);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_pControlPanel = new wxButton(this, ID_CONTROL_PANEL, _("Control panel..."));
    buttonRow->Add(m_pControlPanel, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    buttonRow->Add(new wxButton(this, ID_DONE, _("Done")), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    column->Add(buttonRow, 0, wxEXPAND, 0);
}

void Audiodevices::init(qvxPaDeviceTable& devices, int32_t* technology, int32_t* inputDevice, int32_t* outputDevice,
                        int32_t* sampleRate, int32_t* bufferMultiplier, const wxString& message)
{
    m_pDevices = &devices;
    m_pTechnology = technology;
    m_pInputDevice = inputDevice;
    m_pOutputDevice = outputDevice;
    m_pSampleRate = sampleRate;
    m_pBufferMultiplier = bufferMultiplier;

    // Table order, not PortAudio's, so the list reads the same on every
    // machine; a type PortAudio lacks is left out.
    m_pTechnologyList->Clear();
    for (int32_t type = 1; type < QVX_HOST_API_NAME_COUNT && qvxHostApiTypeNames[type][0] != '\0'; ++type) {
        if (devices.hostApiTypeIdToHostApiIndex(static_cast<PaHostApiTypeId>(type)) < 0)
            continue;
        const int entry = m_pTechnologyList->Append(wxString::FromUTF8(qvxHostApiTypeNames[type]), asClientData(type));
        if (type == *m_pTechnology)
            m_pTechnologyList->SetSelection(entry);
    }

    m_pIntro->SetLabelText(message);
    Layout();
    Fit();

    refreshLists();
}

void Audiodevices::refreshLists()
{
    fillChannelChoices(Direction::input);
    // The output list depends on the input selection just written.
    fillChannelChoices(Direction::output);
    m_pControlPanel->Disable();
    fillSampleRates();
}

void Audiodevices::fillChannelChoices(Direction direction)
{
    const bool input = direction == Direction::input;
    wxChoice* list = input ? m_pInputList : m_pOutputList;
    int32_t* value = input ? m_pInputDevice : m_pOutputDevice;
    // The output follows the input's kind: single channels with a single
    // channel, whole devices and pairs otherwise.
    const bool singles = input || channelKind(*m_pInputDevice) != 0;
    const bool wholeAndPairs = input || channelKind(*m_pInputDevice) == 0;

    list->Clear();
    const int technologyEntry = m_pTechnologyList->GetSelection();
    if (technologyEntry == wxNOT_FOUND)
        return;
    const int32_t type = valueAt(m_pTechnologyList, technologyEntry);
    const PaHostApiIndex api = m_pDevices->hostApiTypeIdToHostApiIndex(static_cast<PaHostApiTypeId>(type));

    int selected = wxNOT_FOUND;
    auto append = [&](const wxString& text, int32_t entryValue) {
        const int entry = list->Append(text, asClientData(entryValue));
        if (entryValue == *value)
            selected = entry;
    };

    const PaDeviceIndex count = m_pDevices->deviceCount();
    for (PaDeviceIndex d = 0; d < count; ++d) {
        const PaDeviceInfo* info = m_pDevices->deviceInfo(d);
        if (!info || info->hostApi != api)
            continue;
        const int n = input ? info->maxInputChannels : info->maxOutputChannels;
        if (n < 1)
            continue;
        const wxString name = wxString::FromUTF8(info->name ? info->name : "");
        if (wholeAndPairs)
            append(name, d);
        if (type != paCoreAudio)
            continue;
        // CoreAudio devices also offer their channels, in pairs and one by
        // one; an odd last channel has no partner and is offered as mono.
        const int pairs = n / 2;
        for (int k = 0; k < pairs + n % 2; ++k) {
            const int32_t base = d + 3 * k * kChannelCodeUnit;
            if (k < pairs) {
                if (singles) {
                    append(wxString::Format("%s (Ch %d)", name, 2 * k + 1), base + kChannelCodeUnit);
                    append(wxString::Format("%s (Ch %d)", name, 2 * k + 2), base + 2 * kChannelCodeUnit);
                }
                if (wholeAndPairs)
                    append(wxString::Format("%s (Ch %d + %d)", name, 2 * k + 1, 2 * k + 2), base + 3 * kChannelCodeUnit);
            } else if (singles) {
                append(wxString::Format("%s (Mono)", name), base + kChannelCodeUnit);
            }
        }
    }

    // A stored device that has gone falls back to the host API's default
    // device, not the first entry: the first ALSA entry is a raw card that
    // another program may hold.
    if (selected == wxNOT_FOUND && list->GetCount() > 0) {
        selected = 0;
        if (const PaHostApiInfo* apiInfo = m_pDevices->hostApiInfo(api)) {
            const PaDeviceIndex fallback = input ? apiInfo->defaultInputDevice : apiInfo->defaultOutputDevice;
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (fallback != paNoDevice && valueAt(list, static_cast<int>(i)) == fallback)
                    selected = static_cast<int>(i);
        }
    }
    // An empty list means no device, as everywhere else.
    if (selected == wxNOT_FOUND) {
        *value = -1;
        return;
    }
    list->SetSelection(selected);
    *value = valueAt(list, selected);
}

void Audiodevices::fillSampleRates()
{
    static constexpr struct {
        const char* text;
        int32_t rate;
    } kRates[] = {{"32.000", 32000}, {"44.100", 44100}, {"48.000", 48000}, {"88.200", 88200}, {"96.000", 96000}};

    // The list shows the rate the stream will open with. Under JACK that is
    // the server's, whatever was chosen before: it is shown, not chosen, and
    // the stored rate is kept for the host APIs that take it.
    const double server = qvxServerSampleRate(*m_pDevices, *m_pTechnology, *m_pOutputDevice);
    const bool serverRate = server > 0.0;
    const int32_t shown = serverRate ? int32_t(std::min(std::lround(server), long(INT32_MAX))) : *m_pSampleRate;

    m_pSampleRateList->Clear();
    bool listed = false;
    for (const auto& r : kRates) {
        const int entry = m_pSampleRateList->Append(r.text, asClientData(r.rate));
        if (r.rate == shown) {
            m_pSampleRateList->SetSelection(entry);
            listed = true;
        }
    }
    if (serverRate && !listed) {
        const int entry = m_pSampleRateList->Append(wxString::Format("%d.%03d", shown / 1000, shown % 1000),
                                                    asClientData(shown));
        m_pSampleRateList->SetSelection(entry);
    }
    m_pSampleRateList->Enable(!serverRate);
}

void Audiodevices::OnTechnology(wxCommandEvent&)
{
    const int entry = m_pTechnologyList->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    *m_pTechnology = valueAt(m_pTechnologyList, entry);
    refreshLists();
}

void Audiodevices::OnInputDevice(wxCommandEvent&)
{
    const int entry = m_pInputList->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    *m_pInputDevice = valueAt(m_pInputList, entry);
    fillChannelChoices(Direction::output);
    fillSampleRates();
}

void Audiodevices::OnOutputDevice(wxCommandEvent&)
{
    const int entry = m_pOutputList->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    *m_pOutputDevice = valueAt(m_pOutputList, entry);
    fillSampleRates();
}

void Audiodevices::OnSampleRate(wxCommandEvent&)
{
    const int entry = m_pSampleRateList->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    *m_pSampleRate = valueAt(m_pSampleRateList, entry);
}

// The ASIO control panel has no counterpart here; the button stays disabled.
void Audiodevices::OnControlPanel(wxCommandEvent&) {}

// Shown without a modal loop, the dialog just hides.
void Audiodevices::OnDone(wxCommandEvent&)
{
    EndDialog(0);
}
