#include "gui/tweak/qvxShowBode.h"

#include "widgets/graph/qvxAutoGraph.h"

void qvxShowBode(const qvxBodeFlogger<double, 1>& flogger, wxWindow* parent, const wxString& title)
{
    if (!parent)
        return;
    for (int32_t i = 1; i < int32_t(flogger.m_curves.size()); ++i) {
        qvxBodeResult r = flogger.computeBode(i, 0);
        if (!r.valid() || r.magnitude.size() < 2)
            continue;
        // Bin 0 (DC) has no phase worth showing and a level the sweep never excites.
        r.magnitude[0] = r.magnitude[1];
        r.phase[0] = r.phase[1];
        showAutoGraph(parent, r.magnitude.data(), int32_t(r.magnitude.size()), 0.0f, 22050.0f,
                      qvxAutoGraph::RETURN_KEY, r.phase.data(), 8.0f, "dB", "Radians", "Hz", title);
    }
}
