/*
 * Gives the engine its product identity: the constructor fills the stock parameter table and the
 * destructor takes the rack down. loadStockParameters uses each catalogue id directly as an index
 * into m_automatable, so the ids must lie within that table.
 */
#include "CorvaneTrion/engine/CvxNative_regular.h"

#include <cstring>

#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
CvxNative_regular<T, Q>::CvxNative_regular(qvxHostHooks* host) : CvxNative<T, Q>(host)
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "CvxNative_regular"));
    loadStockParameters();
}

template <typename T, int Q>
CvxNative_regular<T, Q>::~CvxNative_regular()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "~CvxNative_regular"));
    // A program load under way uses this engine's own overrides.
    this->stopProgramWorker();
    // Comes after the worker's stop, so that no program load is still working on the chain being
    // deleted.
    this->deleteCurrentModules(this->m_paramMap, this->m_chain);
}

template <typename T, int Q>
bool CvxNative_regular<T, Q>::isKnownChunkMagic(const uint8_t* data)
{
    // Compares four bytes, so a non-null pointer must have at least that many behind it.
    return data && (std::memcmp(data, "KZ2a", 4) == 0 || std::memcmp(data, "KZ3a", 4) == 0);
}

template <typename T, int Q>
void CvxNative_regular<T, Q>::loadStockParameters()
{
    for (const CvxStockParameter& s : cvxStockParameters()) {
        AutomatableParameter& p = this->m_automatable[size_t(s.id)];
        p.name = s.name;
        p.shortName = s.shortName;
        p.minimum = s.minimum;
        p.maximum = s.maximum;
        p.type = s.type;
        // Set on every stock entry before the second loop starts, so that the reset cannot undo
        // what makeAutomatable does.
        p.autoIndex = -1;
    }
    for (const int32_t id : cvxAutomatableOrder())
        this->makeAutomatable(id);
}

template class CvxNative_regular<float, 0>;
template class CvxNative_regular<double, 1>;
