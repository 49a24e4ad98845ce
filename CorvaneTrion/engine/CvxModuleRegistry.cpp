#include "CorvaneTrion/engine/CvxModuleRegistry.h"

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/utl_splitter.h"
#include "base/message/qvxLog.h"

// Every module kind in registry order, runs of one category. The order is
// the kinds' registry indexes, which the GUI passes around: never reorder.
//   KIND(name, category)            registered without allocators: module not built yet
//   UNIT(name, category)            built: its unit defines name##_register, which
//                                   appends the record with REGISTER_CORE
//   SPLITTER(name, category, shown) a splitter class of the engine core
// Adding a module turns its KIND row into a UNIT row.
#define CVX_MODULE_TABLE(KIND, UNIT, SPLITTER) \
    UNIT(vsthost, 1)                           \
    UNIT(fx_volume, 1)                         \
    UNIT(fx_01, 1)                             \
    UNIT(fx_gr8, 1)                            \
    UNIT(eq8, 1)                               \
    UNIT(fx_02, 1)                             \
    UNIT(reverb_2, 1)                          \
    UNIT(reverb_3, 1)                          \
    UNIT(compressor2, 1)                       \
    UNIT(compressor_tube, 1)                   \
    UNIT(stereo_delay, 1)                      \
    UNIT(pre_tolvikHexan, 0)                   \
    UNIT(pre_tolvikFernhold, 0)                \
    UNIT(pre_tolvikRostan, 0)                  \
    UNIT(pre_tolvikJorx, 0)                    \
    UNIT(pre_01, 0)                            \
    UNIT(pre_02, 0)                            \
    UNIT(pre_03, 0)                            \
    UNIT(pre_04, 0)                            \
    UNIT(pre_05, 0)                            \
    UNIT(pre_06, 0)                            \
    UNIT(pre_07, 0)                            \
    UNIT(pre_08, 0)                            \
    UNIT(power_tolvikHexan, 2)                 \
    UNIT(power_tolvikFernhold, 2)              \
    UNIT(power_tolvikRostan, 2)                \
    UNIT(power_01, 2)                          \
    UNIT(power_02, 2)                          \
    UNIT(power_03, 2)                          \
    UNIT(power_04, 2)                          \
    UNIT(power_05, 2)                          \
    UNIT(power_06, 2)                          \
    UNIT(convolver, 3)                         \
    UNIT(speaker_01, 3)                        \
    UNIT(ped_screamer, 5)                      \
    UNIT(compressor_simple, 5)                 \
    UNIT(chorus, 5)                            \
    UNIT(ped_guvnor, 5)                        \
    UNIT(treblebooster, 5)                     \
    UNIT(fx_noisegate, 5)                      \
    UNIT(ped_qvs01, 5)                         \
    UNIT(ped_qvs04, 5)                         \
    UNIT(ped_qvs03, 5)                         \
    UNIT(wah, 5)                               \
    UNIT(fx_tremolo, 5)                        \
    UNIT(vibrato, 5)                           \
    UNIT(flanger, 5)                           \
    UNIT(fx_03, 5)                             \
    UNIT(delay, 5)                             \
    UNIT(delay2, 5)                            \
    UNIT(limiter, 5)                           \
    UNIT(fx_auto_swell, 5)                     \
    UNIT(fx_octapus, 5)                        \
    UNIT(utl_tuner, 6)                         \
    UNIT(utl_multi_tuner, 6)                   \
    UNIT(utl_levels, 6)                        \
    UNIT(utl_stereo_levels, 6)                 \
    UNIT(utl_fanalyzer, 6)                     \
    UNIT(utl_tube, 6)                          \
    UNIT(utl_tonestack, 6)                     \
    SPLITTER(utl_splitter_a, 6, false)         \
    SPLITTER(utl_splitter_b, 6, false)         \
    SPLITTER(utl_splitter_merge, 6, true)      \
    UNIT(amp_tolvikHexan, 4)                   \
    UNIT(amp_tolvikHexanplus, 4)               \
    UNIT(amp_tolvikRostan, 4)                  \
    UNIT(amp_tolvikJorx, 4)                    \
    UNIT(amp_tolvikTierce, 4)                  \
    UNIT(amp_tolvikFernhold, 4)                \
    UNIT(amp_06, 4)                            \
    UNIT(amp_07, 4)                            \
    UNIT(amp_09, 4)                            \
    UNIT(amp_03, 4)                            \
    UNIT(amp_04, 4)                            \
    UNIT(amp_01, 4)                            \
    UNIT(amp_05, 4)                            \
    UNIT(amp_08, 4)                            \
    UNIT(amp_10, 4)

#define CVX_NOTHING(...)
#define CVX_DECLARE_UNIT(name, category) void name##_register(std::vector<MODULE_CORE_INFO>& cores);
CVX_MODULE_TABLE(CVX_NOTHING, CVX_DECLARE_UNIT, CVX_NOTHING)

namespace {

const MODULE_CATEGORY_INFO g_categories[] = {
    {5, "Stomp boxes", 11}, {4, "Amps", 14},    {0, "Preamps", 8}, {2, "Poweramps", 9},
    {3, "Speakers", 10},    {1, "Effects", 12}, {6, "Tools", 13},
};

}

void CvxLoadModuleCategories(std::vector<MODULE_CATEGORY_INFO>& categories)
{
    categories.insert(categories.end(), std::begin(g_categories), std::end(g_categories));
}

void CvxLoadModuleCores(std::vector<MODULE_CORE_INFO>& cores)
{
#define CVX_KIND_ROW(name, category) cores.push_back(MODULE_CORE_INFO(#name, category, nullptr, nullptr));
#define CVX_UNIT_ROW(name, category) name##_register(cores);
#define CVX_SPLITTER_ROW(name, category, shown) \
    cores.push_back(MODULE_CORE_INFO(#name, category, THE_MODULE_ALLOCATORS(name), shown));
    CVX_MODULE_TABLE(CVX_KIND_ROW, CVX_UNIT_ROW, CVX_SPLITTER_ROW)
#undef CVX_KIND_ROW
#undef CVX_UNIT_ROW
#undef CVX_SPLITTER_ROW
}

// ---------------------------------------------------------------- the product engine's lists

template <typename T, int Q>
void CvxNative_regular<T, Q>::LoadModuleCoreCategories()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "LoadModuleCoreCategories"));
    CvxLoadModuleCategories(this->m_moduleCategories);
    QVX_LOG(QVX_LOG_VERBOSE, "Loaded categories: %d", int(this->m_moduleCategories.size()));
}

template <typename T, int Q>
void CvxNative_regular<T, Q>::LoadModuleCoreList()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "LoadModuleCoreList"));
    CvxLoadModuleCores(this->m_moduleCores);
    QVX_LOG(QVX_LOG_VERBOSE, "Loaded module cores: %d", int(this->m_moduleCores.size()));
}

template void CvxNative_regular<float, 0>::LoadModuleCoreCategories();
template void CvxNative_regular<float, 0>::LoadModuleCoreList();
template void CvxNative_regular<double, 1>::LoadModuleCoreCategories();
template void CvxNative_regular<double, 1>::LoadModuleCoreList();
