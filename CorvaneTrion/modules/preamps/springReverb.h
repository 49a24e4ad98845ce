// The spring reverb's convolver of the Tolvik preamps: made on the first
// prepare and remade only when the impulse needs another order, its impulse
// read from the data folder's reverbs/. Without memory for a convolver the
// spring stays silent, and says so once.
#pragma once

#include <new>

#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxConvolver/Xi_fftconv.h"
#include "primitives/qvxMessage/qvxLog.h"
#include "primitives/qvxModeling/qvxcConvolverOrder.h"

// nameInReverbs: a stored name is read from reverbs/ whatever its switch says.
template <typename T, int Q>
void prepareSpringReverb(Xi_fftconv<T, Q>*& spring, const qvxcFFTConvolverParams& stored, float rate,
                         bool nameInReverbs, bool& missingLogged)
{
    const int order = getFFTConvolverOrder(rate, stored.impulseFile);
    if (spring && spring->m_order != order) {
        delete spring;
        spring = nullptr;
    }
    if (!spring) {
        try {
            spring = createFFTConvolver<T, Q>(order);
        } catch (const std::bad_alloc&) {
            spring = nullptr;
        }
    }
    if (!spring) {
        if (!missingLogged)
            QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the spring reverb: it stays silent");
        missingLogged = true;
        return;
    }
    qvxcFFTConvolverParams params = stored;
    if (nameInReverbs)
        params.relativePath = QVX_SWITCH_ON;
    spring->loadImpulse(rate, &params, wxString::FromUTF8(qvxInstallationFolder() + "/reverbs/"));
}
