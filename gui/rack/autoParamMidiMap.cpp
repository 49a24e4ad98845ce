#include "gui/rack/autoParamMidiMap.h"

#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "gui/chooser/qvxKindTexts.h"
#include "gui/rack/qvxMapCaptions.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <iterator>

wxIMPLEMENT_DYNAMIC_CLASS(autoParamMidiMap, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(autoParamMidiMap, wxDialog)
    EVT_LIST_ITEM_SELECTED(autoParamMidiMap::kListId, autoParamMidiMap::OnParameterSelected)
    EVT_BUTTON(autoParamMidiMap::kClearId, autoParamMidiMap::OnClear)
    EVT_BUTTON(autoParamMidiMap::kCancelId, autoParamMidiMap::resetSelection)
    EVT_BUTTON(XRCID("APPLY_MIDI_MAP"), autoParamMidiMap::OnApplyMidiMap)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

const char* const kPrompt = "Please select parameter from list...";

// A copy of the engine's map, taken under its lock: the audio side may
// change the map meanwhile (a program loaded by MIDI).
qvxParamMap mapCopy(Xi_miscNativeAccess* engine)
{
    qvxEngineLock hold(engine);
    return engine->getParamMap();
}

// Widens a column to its widest text, heading included, never below least.
void fitColumn(wxListCtrl* list, int column, int least)
{
    constexpr int kPadding = 16;   // the cell's margins on both sides
    int widest = least;
    const auto consider = [&](const wxString& text) { widest = std::max(widest, list->GetTextExtent(text).x + kPadding); };
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    if (list->GetColumn(column, heading))
        consider(heading.GetText());
    for (long r = 0; r < list->GetItemCount(); ++r)
        consider(list->GetItemText(r, column));
    list->SetColumnWidth(column, widest);
}

}  // namespace

autoParamMidiMap::autoParamMidiMap() = default;

autoParamMidiMap::autoParamMidiMap(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                                   const wxSize& size, long style)
{
    Create(parent, id, caption, position, size, style);
}

bool autoParamMidiMap::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                              const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, position, size, style, "dialog"))
        return false;
    CreateControls();
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre(wxBOTH);
    return true;
}

void autoParamMidiMap::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_pList = new wxListCtrl(this, kListId, wxDefaultPosition, wxSize(512, 300), wxLC_REPORT | wxLC_SINGLE_SEL,
                             wxDefaultValidator, "listCtrl");
    top->Add(m_pList, 0, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pPrompt = new wxStaticText(this, wxID_STATIC, wxGetTranslation(kPrompt), wxDefaultPosition, wxSize(200, -1), 0,
                                 "staticText");
    // At least the column's 200 pixels, and room for the whole prompt where
    // the system font makes it wider: the dialog fits around the row.
    const wxSize best = m_pPrompt->GetBestSize();
    m_pPrompt->SetMinSize(wxSize(std::max(200, best.x), best.y));
    row->Add(m_pPrompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pClear = new wxButton(this, kClearId, wxGetTranslation("Clear"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    row->Add(m_pClear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pCancel = new wxButton(this, kCancelId, wxGetTranslation("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    row->Add(m_pCancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, wxID_OK, wxGetTranslation("Done"), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button"),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

wxString autoParamMidiMap::describeMidiEvent(int32_t status, int32_t data1)
{
    switch (status) {
    case 144:
        return wxString::Format("Note On (%d)", int(data1));
    case 176:
        return wxString::Format("CC (%d)", int(data1));
    case 192:
        return wxString::Format("Program Change (%d)", int(data1));
    case 224:
        return wxString::Format("Pitch Bend (%d)", int(data1));
    case -1:
        return wxString();
    default:
        return wxString::Format("Status=%d (ByteA=%d)", int(status), int(data1));
    }
}

int autoParamMidiMap::bindingColumn() const
{
    return m_pList && m_pList->GetColumnCount() == 4 ? 3 : 1;
}

void autoParamMidiMap::populate(Xi_miscNativeAccess* engine, int32_t module, int32_t parameter)
{
    m_pEngine = engine;
    m_iSelectedRow = -1;
    m_iModuleFilter = module;
    m_iParameterFilter = parameter;
    if (!m_pPrompt)
        return;   // made by class name, without a window
    idle();
    if (!m_pEngine || !m_pList)
        return;

    m_pList->ClearAll();
    if (m_pEngine->isProductEngine()) {
        m_pList->AppendColumn(wxGetTranslation("#"), wxLIST_FORMAT_LEFT, 32);
        m_pList->AppendColumn(wxGetTranslation("Module name"), wxLIST_FORMAT_LEFT, 120);
    }
    m_pList->AppendColumn(wxGetTranslation("Parameter name"), wxLIST_FORMAT_LEFT, 200);
    m_pList->AppendColumn(wxGetTranslation("MIDI mapping"), wxLIST_FORMAT_LEFT, 120);

    if (!singleParameter()) {
        qvxParamMap map = mapCopy(m_pEngine);
        m_rowEntries.clear();
        long r = 0;
        size_t index = 0;
        for (auto e = map.begin(); e != map.end(); ++e, ++index) {
            int32_t status = -1, data1 = -1;
            m_pEngine->getMapEntryMidi(e, &status, &data1);
            wxString name = wxString::FromUTF8(m_pEngine->getMapEntryParameterName(e));
            // An id without a name of its own is a module's inner way to a
            // value its named knob also sets: nothing a player maps. It only
            // shows while it carries a binding, so that one can be cleared.
            if (name.empty()) {
                if (status < 0)
                    continue;
                name = wxString::Format("Parameter %d", int(e->parameter));
            }
            const std::string kind = m_pEngine->getMapEntryModuleName(e);
            // What the panel prints beside the control, where it prints something.
            name = qvxParameterCaption(kind, e->parameter, name);
            m_rowEntries.push_back(index);
            m_pList->InsertItem(r, " ");
            const wxString binding = describeMidiEvent(status, data1);
            if (m_pList->GetColumnCount() == 4) {
                m_pList->SetItem(r, 0, wxString::Format("%d", int(m_pEngine->getMapEntryModuleIndex(e))));
                m_pList->SetItem(r, 1, qvxKindDisplayName(kind));
                m_pList->SetItem(r, 2, name);
                m_pList->SetItem(r, 3, binding);
            } else {
                m_pList->SetItem(r, 0, name);
                m_pList->SetItem(r, 1, binding);
            }
            m_pList->SetItemBackgroundColour(r, r % 2 == 0 ? wxColour(248, 248, 248) : wxColour(255, 255, 255));
            ++r;
        }
        // The module and parameter names are read whole, never cut.
        if (m_pList->GetColumnCount() == 4)
            fitColumn(m_pList, 1, 120);
        fitColumn(m_pList, m_pList->GetColumnCount() - 2, 200);
        return;
    }

    // One parameter: only the prompt and "Done" stay, and the dialog waits at once.
    m_pList->SetSize(wxSize(m_pList->GetSize().x, 100));
    m_pList->Disable();
    m_pList->Destroy();
    m_pList = nullptr;
    m_pClear->Destroy();
    m_pClear = nullptr;
    m_pCancel->Destroy();
    m_pCancel = nullptr;
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Layout();
    arm(0);
}

void autoParamMidiMap::arm(int32_t row)
{
    m_iSelectedRow = row;
    if (m_pCancel)
        m_pCancel->Enable();
    if (m_pClear)
        m_pClear->Enable();
    m_bWaiting.store(true);
    m_pPrompt->SetLabel("Waiting for MIDI event...");
}

void autoParamMidiMap::OnParameterSelected(wxListEvent& event)
{
    arm(int32_t(event.GetIndex()));
}

int32_t autoParamMidiMap::receiveMidiEvent(int32_t status, int32_t data1, int32_t)
{
    // Only one message per arming: the flag is taken atomically, so a second
    // message racing the first is dropped.
    bool expected = true;
    if (!m_bWaiting.compare_exchange_strong(expected, false))
        return 0;
    m_iLearnedStatus.store(status & 0xff);
    m_iLearnedData.store(data1 & 0xff);
    wxCommandEvent* apply = new wxCommandEvent(wxEVT_BUTTON, XRCID("APPLY_MIDI_MAP"));
    wxQueueEvent(this, apply);
    return 1;
}

void autoParamMidiMap::OnApplyMidiMap(wxCommandEvent&)
{
    if (!m_pEngine)
        return;
    int32_t module = m_iModuleFilter, parameter = m_iParameterFilter;
    if (!singleParameter()) {
        qvxParamMap map = mapCopy(m_pEngine);
        if (m_iSelectedRow < 0 || size_t(m_iSelectedRow) >= m_rowEntries.size() ||
            m_rowEntries[size_t(m_iSelectedRow)] >= map.size())
            return;
        auto e = std::next(map.begin(), long(m_rowEntries[size_t(m_iSelectedRow)]));
        module = m_pEngine->getMapEntryModuleIndex(e);
        parameter = e->parameter;
    }
    const int32_t status = m_iLearnedStatus.load(), data1 = m_iLearnedData.load();
    // The map holds the message kind without its channel, which is how the
    // engine matches incoming messages; the row shows the message as learned.
    m_pEngine->addMidiMapEntry(module, parameter, status < 0 ? -1 : status & 0xf0, data1);
    const wxString text = describeMidiEvent(status, data1);
    if (singleParameter()) {
        if (IsModal())
            EndModal(1);
        return;
    }
    m_pList->SetItem(m_iSelectedRow, bindingColumn(), text);
    idle();
}

void autoParamMidiMap::OnClear(wxCommandEvent& event)
{
    m_iLearnedStatus.store(-1);
    m_iLearnedData.store(-1);
    OnApplyMidiMap(event);
}

void autoParamMidiMap::idle()
{
    m_bWaiting.store(false);
    if (m_pCancel)
        m_pCancel->Disable();
    if (m_pClear)
        m_pClear->Disable();
    m_iSelectedRow = -1;
    m_pPrompt->SetLabel(wxGetTranslation(kPrompt));
}

void autoParamMidiMap::resetSelection(wxCommandEvent&)
{
    idle();
    if (singleParameter() && IsModal())
        EndModal(1);
}
