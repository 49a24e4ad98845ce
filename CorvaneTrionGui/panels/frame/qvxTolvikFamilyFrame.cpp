/*
 * The flag stored by lookUpPowerKnobs decides whether showPowerKnobs reads anything, so the lookup
 * has to come first; until then the two knobs count as absent.
 */
#include "CorvaneTrionGui/panels/frame/qvxTolvikFamilyFrame.h"

#include "widgets/controls/qvxControl.h"

void qvxTolvikFamilyFrame::lookUpPowerKnobs(bool wanted)
{
    m_powerKnobs = wanted;
    if (!wanted)
        return;
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
}

void qvxTolvikFamilyFrame::showPowerKnobs(float& holder)
{
    if (!m_powerKnobs)
        return;
    showFloat(m_pResonance, CvxStockIds::kAmpResonance, holder);
    showFloat(m_pPresence, CvxStockIds::kAmpPresence, holder);
}
