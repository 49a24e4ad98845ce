// The MIDI map dialog: parameters bound to MIDI messages by example. In list
// mode (module and parameter -1) every named entry of the engine's parameter
// map is a row, its module under the kind's display name; the user picks a
// row, sends a message, the row shows the new binding and the dialog stays
// open. In single-parameter mode (a control's MIDI learn) there is no list:
// the dialog waits at once for one message, binds it and closes. The engine
// runs it (openMidiMap) and, while it is open, hands it every incoming
// message instead of the modules.
//
// GUI thread, except receiveMidiEvent: any thread, engine lock held. That
// one only stores the message and posts "APPLY_MIDI_MAP" to the dialog; the
// binding and the list are touched on the GUI thread alone.
#pragma once

#include "engine/core/qvxMidiLearner.h"

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

class autoParamMidiMap : public wxDialog, public qvxMidiLearner {
public:
    static constexpr int kDialogId = 10000;
    static constexpr int kListId = 10001;
    static constexpr int kCancelId = 10002;
    static constexpr int kClearId = 10003;

    // Creates no window (creation by class name).
    autoParamMidiMap();
    autoParamMidiMap(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxSize(512, 300), long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxSize(512, 300), long style = wxDEFAULT_DIALOG_STYLE);

    // The binding's text: "CC (7)", "Status=177 (ByteA=7)"; empty for -1.
    static wxString describeMidiEvent(int32_t status, int32_t data1);

    void populate(Xi_miscNativeAccess* engine, int32_t module, int32_t parameter) override;
    int32_t runModal() override { return ShowModal(); }
    int32_t receiveMidiEvent(int32_t status, int32_t data1, int32_t data2) override;

    void OnParameterSelected(wxListEvent& event);
    void OnClear(wxCommandEvent& event);
    void resetSelection(wxCommandEvent& event);
    void OnApplyMidiMap(wxCommandEvent& event);

    // The list row being bound, -1 for none; whether a message is awaited.
    int32_t selectedRow() const { return m_iSelectedRow; }
    bool isWaiting() const { return m_bWaiting.load(); }
    bool singleParameter() const { return m_iModuleFilter != -1 || m_iParameterFilter != -1; }

    Xi_miscNativeAccess* m_pEngine = nullptr;   // engine whose map is edited; not owned
    std::atomic<int32_t> m_iLearnedStatus{-1};  // status byte learned, 0 to 255; -1: no binding
    std::atomic<int32_t> m_iLearnedData{-1};    // first data byte learned, 0 to 255; -1: no binding
    std::atomic<bool> m_bWaiting{false};        // armed: the next message is taken
    int32_t m_iSelectedRow = -1;                // list row being bound; -1 when none
    int32_t m_iModuleFilter = -1;               // module position given by the opener; -1 in list mode
    int32_t m_iParameterFilter = -1;            // parameter id given by the opener; -1 in list mode
    wxListCtrl* m_pList = nullptr;              // null in single-parameter mode
    wxStaticText* m_pPrompt = nullptr;
    wxButton* m_pClear = nullptr;               // null in single-parameter mode
    wxButton* m_pCancel = nullptr;              // null in single-parameter mode
    std::vector<size_t> m_rowEntries;           // the map entry each list row shows, by position

private:
    void CreateControls();
    void arm(int32_t row);
    void idle();
    int bindingColumn() const;

    wxDECLARE_DYNAMIC_CLASS(autoParamMidiMap);
    wxDECLARE_EVENT_TABLE();
};
