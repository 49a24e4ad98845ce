// Answers every modal dialog as it opens, from a 15 ms timer on the GUI
// thread: answer(dialog) ends it (or not). Notes the class and the title of
// each dialog it answered.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <vector>

namespace qvxTest {

class ModalAnswerer : public wxTimer {
public:
    explicit ModalAnswerer(std::function<void(wxDialog*)> answer) : m_answer(std::move(answer)) { Start(15); }
    ~ModalAnswerer() override { Stop(); }
    void Notify() override
    {
        if (m_busy)
            return;
        // Each box once (its answer may take a while to end it); boxes may
        // nest, the newest innermost. A box answered is marked on itself: a
        // later box may take its address.
        wxDialog* next = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->GetClientData() != &m_busy)
                next = d;
        if (!next)
            return;
        m_busy = true;
        next->SetClientData(&m_busy);
        ++seen;
        classes.push_back(next->GetClassInfo()->GetClassName());
        titles.push_back(next->GetTitle().utf8_string());
        m_answer(next);
        m_busy = false;
    }
    int seen = 0;                       // dialogs answered
    std::vector<wxString> classes;      // their classes, in turn
    std::vector<std::string> titles;    // their titles, in turn

private:
    std::function<void(wxDialog*)> m_answer;
    bool m_busy = false;   // an answer runs (it may run the event loop)
};

}  // namespace qvxTest
