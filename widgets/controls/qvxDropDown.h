// The skinned selection list: one line showing the selected item, an
// optional value box (editable drop-downs), a list button that opens the
// popup list (or, in folder mode, the file selector) and a two-part stepper.
// A user's choice reaches the parent as wxEVT_COMMAND_COMBOBOX_SELECTED, an
// edited text as wxEVT_COMMAND_TEXT_UPDATED, both posted with the control's
// id and nothing else: receivers read the selection from the control.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

struct qvxDropDownItem {
    int32_t m_id = 0;       // given at adding; never reused by this drop-down
    wxString m_text;
    int32_t m_data = 0;     // the caller's number
    wxString m_extraText;   // folder mode: the file's path relative to the folder
};
using qvxDropDownItemArray = std::vector<qvxDropDownItem>;

class qvxDropDownExpanded2;

class qvxDropDown : public qvxControl {
public:
    static constexpr int kTimerId = 502;
    static constexpr int kChoiceDelay = 100;   // ms from a list choice to its report

    qvxDropDown();
    qvxDropDown(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = "control");
    ~qvxDropDown() override;

    int addItem(const wxString& text, int data, bool select);
    int addItem(const wxString& text, const wxString& extraText, int data, bool select);
    bool clear();
    int getSelectionData() const;
    wxString getSelectionText() const;
    wxString getSelectionExtra() const;
    bool setText(const wxString& text);
    bool selectById(int id);
    bool selectByText(const wxString& text);
    bool selectByData(int data);
    // '\' and '/' are one separator; an exact match first, then one that
    // ignores case.
    bool selectByFile(const wxString& path);
    void setFolder(const wxString& folder);
    wxString getSelectedFile(bool relative) const;
    void editSelectedItem();
    void setEditable(bool on);
    void setExtra(bool on);

    // What the text area shows of text within width pixels.
    wxString fitText(const wxString& text, int width) const;
    // Applies the list's pending choice (what the 100 ms timer does).
    void applyPendingSelection();

    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMotionControl(wxMouseEvent& event) override;
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void applyHSLModifiers() override;
    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;

    std::unique_ptr<qvxBitmap> m_pOverlay;        // "graph_overlay", scaled to the window
    std::unique_ptr<qvxBitmap> m_pIcon;           // the list button's symbol
    std::unique_ptr<qvxBitmap> m_pIconPrevious;   // "b": the previous-item arrow
    std::unique_ptr<qvxBitmap> m_pIconNext;       // "c": the next-item arrow
    qvxDropDownExpanded2* m_pList = nullptr;      // the open popup list; it clears this when destroyed
    int32_t m_textHeight = 0;                     // of "O"; 0 until the first composition
    int32_t m_valueBoxWidth = 0;                  // the height when editable, else 0
    int32_t m_textWidth = 0;                      // room for the item text
    int32_t m_textX = 0;                          // left edge of the item text
    wxString m_freeText;                          // shown without a selection
    wxTimer m_timer;                              // id 502: delays a list choice
    int32_t m_nextId = 0;
    int32_t m_selection = -1;
    int32_t m_pendingSelection = -1;              // chosen in the list, applied by m_timer
    bool m_editable = false;
    bool m_extra = false;                         // the list shows and sorts by the data numbers
    bool m_listPressed = false, m_previousPressed = false, m_nextPressed = false;
    qvxDropDownItemArray m_items;
    wxString m_selectorFile;                      // file name handed to the file selector
    wxString m_selectedFile;                      // full path last chosen there
    wxString m_folder;                            // folder mode when not empty

protected:
    void setSelection(int index, bool stepping);
    int findItem(const std::function<bool(const qvxDropDownItem&)>& match) const;
    // Selects the item (none for -1) as the select operations do.
    bool selectIndex(int index);
    void post(wxEventType type);
    void resetDropDown();
    void OnSelectedItem(wxCommandEvent& event);
    void OnTimerSelectedItem(wxTimerEvent& event);
    bool inEditZone(int x, int y) const;
    bool onListButton(int x) const;
    bool onStepper(int x) const;
    void openFileSelector();

private:
    wxDECLARE_DYNAMIC_CLASS(qvxDropDown);
    wxDECLARE_EVENT_TABLE();
};

class qvxDropDownXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxDropDownXmlHandler);
};
