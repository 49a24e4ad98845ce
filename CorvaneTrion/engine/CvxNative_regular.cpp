#include "CorvaneTrion/engine/CvxNative_regular.h"

#include <cstring>

#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {

struct StockRecord {
    int32_t id;
    const char* name;
    const char* shortName;
    float minimum;
    float maximum;
    int32_t type;
};

// The stock parameters the engine and its splitter modules rely on.
const StockRecord g_stock[] = {
    {0, "Preamp Gain", "Pre Gain", 0.0f, 10.0f, bIsFloat},
    {1, "Bass (tone control)", "Bass", 0.0f, 10.0f, bIsFloat},
    {19, "Enable or disable feature 1", nullptr, 0.0f, 1.0f, bIsBool},
    {28, "Output level", "Out Vol", -32.0f, 32.0f, bIsFloat},
    {114, "Enable or disable module", nullptr, 0.0f, 1.0f, bIsBool},
    {141, "Dry/wet mix", nullptr, 0.0f, 100.0f, bIsFloat},
    {202, "Input level", nullptr, -32.0f, 32.0f, bIsFloat},
    {230, "Pan chain A", nullptr, 0.0f, 100.0f, bIsFloat},
    {231, "Pan chain B", nullptr, 0.0f, 100.0f, bIsFloat},
};

}

template <typename T, int Q>
CvxNative_regular<T, Q>::CvxNative_regular(qvxFormatWrapper* host) : CvxNative<T, Q>(host)
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "CvxNative_regular"));
    initStockParameters();
}

template <typename T, int Q>
CvxNative_regular<T, Q>::~CvxNative_regular()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "~CvxNative_regular"));
    this->deleteCurrentModules(this->m_paramMap, this->m_chain);
}

template <typename T, int Q>
bool CvxNative_regular<T, Q>::isKnownChunkMagic(const uint8_t* data)
{
    return data && (std::memcmp(data, "KZ2a", 4) == 0 || std::memcmp(data, "KZ3a", 4) == 0);
}

template <typename T, int Q>
void CvxNative_regular<T, Q>::initStockParameters()
{
    for (const StockRecord& r : g_stock) {
        AutomatableParameter& p = this->m_automatable[size_t(r.id)];
        p.name = r.name;
        p.shortName = r.shortName;
        p.minimum = r.minimum;
        p.maximum = r.maximum;
        p.type = r.type;
    }
}

template <typename T, int Q>
void CvxNative_regular<T, Q>::makeAutomatable(int32_t stockIndex)
{
    if (stockIndex < 0 || stockIndex >= QVX_STOCK_PARAMETERS)
        return;
    AutomatableParameter& p = this->m_automatable[size_t(stockIndex)];
    const int32_t index = int32_t(this->m_automatableIndex.size());
    QVX_LOG(QVX_LOG_VERBOSE, "Making internal parameter %d (%s) automatable. Automatable parameter is %d", stockIndex,
            p.shortName ? p.shortName : "", index);
    p.autoIndex = index;
    p.cachedValue = p.minimum;
    this->m_automatableIndex.push_back(stockIndex);
}

template class CvxNative_regular<float, 0>;
template class CvxNative_regular<double, 1>;
