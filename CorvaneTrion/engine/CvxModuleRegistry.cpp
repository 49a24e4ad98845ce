/*
 * Builds the lists of module kinds and categories from which an engine knows its modules. One
 * macro table names every kind and is expanded twice: first to declare the units' register
 * functions, then, inside CvxLoadModuleCores, to call them and to add the splitters' records. The
 * engine's two member functions pass their own vectors to the free functions, which append to
 * them, and log the resulting sizes. Both engine types therefore get the same kinds in the same
 * order.
 */
#include "CorvaneTrion/engine/CvxModuleRegistry.h"

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/utl_splitter.h"
#include "base/message/qvxLog.h"

// Every module kind in registry order, runs of one category. The order is
// the kinds' registry indexes, which the GUI passes around: never reorder.
//   UNIT(name, category)            its unit defines name##_register, which
//                                   appends the record with REGISTER_CORE
//   SPLITTER(name, category, shown) a splitter class of the engine core
#define CVX_MODULE_TABLE(UNIT, SPLITTER)                   \
    UNIT(vsthost, QVX_CATEGORY_EFFECTS)                    \
    UNIT(fx_volume, QVX_CATEGORY_EFFECTS)                  \
    UNIT(fx_01, QVX_CATEGORY_EFFECTS)                      \
    UNIT(fx_gr8, QVX_CATEGORY_EFFECTS)                     \
    UNIT(eq8, QVX_CATEGORY_EFFECTS)                        \
    UNIT(fx_02, QVX_CATEGORY_EFFECTS)                      \
    UNIT(reverb_2, QVX_CATEGORY_EFFECTS)                   \
    UNIT(reverb_3, QVX_CATEGORY_EFFECTS)                   \
    UNIT(compressor2, QVX_CATEGORY_EFFECTS)                \
    UNIT(compressor_tube, QVX_CATEGORY_EFFECTS)            \
    UNIT(stereo_delay, QVX_CATEGORY_EFFECTS)               \
    UNIT(pre_tolvikHexan, QVX_CATEGORY_PREAMPS)            \
    UNIT(pre_tolvikFernhold, QVX_CATEGORY_PREAMPS)         \
    UNIT(pre_tolvikRostan, QVX_CATEGORY_PREAMPS)           \
    UNIT(pre_tolvikJorx, QVX_CATEGORY_PREAMPS)             \
    UNIT(pre_01, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_02, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_03, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_04, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_05, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_06, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_07, QVX_CATEGORY_PREAMPS)                     \
    UNIT(pre_08, QVX_CATEGORY_PREAMPS)                     \
    UNIT(power_tolvikHexan, QVX_CATEGORY_POWERAMPS)        \
    UNIT(power_tolvikFernhold, QVX_CATEGORY_POWERAMPS)     \
    UNIT(power_tolvikRostan, QVX_CATEGORY_POWERAMPS)       \
    UNIT(power_01, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(power_02, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(power_03, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(power_04, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(power_05, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(power_06, QVX_CATEGORY_POWERAMPS)                 \
    UNIT(convolver, QVX_CATEGORY_SPEAKERS)                 \
    UNIT(speaker_01, QVX_CATEGORY_SPEAKERS)                \
    UNIT(ped_screamer, QVX_CATEGORY_STOMP_BOXES)           \
    UNIT(compressor_simple, QVX_CATEGORY_STOMP_BOXES)      \
    UNIT(chorus, QVX_CATEGORY_STOMP_BOXES)                 \
    UNIT(ped_guvnor, QVX_CATEGORY_STOMP_BOXES)             \
    UNIT(treblebooster, QVX_CATEGORY_STOMP_BOXES)          \
    UNIT(fx_noisegate, QVX_CATEGORY_STOMP_BOXES)           \
    UNIT(ped_qvs01, QVX_CATEGORY_STOMP_BOXES)              \
    UNIT(ped_qvs04, QVX_CATEGORY_STOMP_BOXES)              \
    UNIT(ped_qvs03, QVX_CATEGORY_STOMP_BOXES)              \
    UNIT(wah, QVX_CATEGORY_STOMP_BOXES)                    \
    UNIT(fx_tremolo, QVX_CATEGORY_STOMP_BOXES)             \
    UNIT(vibrato, QVX_CATEGORY_STOMP_BOXES)                \
    UNIT(flanger, QVX_CATEGORY_STOMP_BOXES)                \
    UNIT(fx_03, QVX_CATEGORY_STOMP_BOXES)                  \
    UNIT(delay, QVX_CATEGORY_STOMP_BOXES)                  \
    UNIT(delay2, QVX_CATEGORY_STOMP_BOXES)                 \
    UNIT(limiter, QVX_CATEGORY_STOMP_BOXES)                \
    UNIT(fx_auto_swell, QVX_CATEGORY_STOMP_BOXES)          \
    UNIT(fx_octapus, QVX_CATEGORY_STOMP_BOXES)             \
    UNIT(utl_tuner, QVX_CATEGORY_TOOLS)                    \
    UNIT(utl_multi_tuner, QVX_CATEGORY_TOOLS)              \
    UNIT(utl_levels, QVX_CATEGORY_TOOLS)                   \
    UNIT(utl_stereo_levels, QVX_CATEGORY_TOOLS)            \
    UNIT(utl_fanalyzer, QVX_CATEGORY_TOOLS)                \
    UNIT(utl_tube, QVX_CATEGORY_TOOLS)                     \
    UNIT(utl_tonestack, QVX_CATEGORY_TOOLS)                \
    SPLITTER(utl_splitter_a, QVX_CATEGORY_TOOLS, false)    \
    SPLITTER(utl_splitter_b, QVX_CATEGORY_TOOLS, false)    \
    SPLITTER(utl_splitter_merge, QVX_CATEGORY_TOOLS, true) \
    UNIT(amp_tolvikHexan, QVX_CATEGORY_AMPS)               \
    UNIT(amp_tolvikHexanplus, QVX_CATEGORY_AMPS)           \
    UNIT(amp_tolvikRostan, QVX_CATEGORY_AMPS)              \
    UNIT(amp_tolvikJorx, QVX_CATEGORY_AMPS)                \
    UNIT(amp_tolvikTierce, QVX_CATEGORY_AMPS)              \
    UNIT(amp_tolvikFernhold, QVX_CATEGORY_AMPS)            \
    UNIT(amp_06, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_07, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_09, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_03, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_04, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_01, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_05, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_08, QVX_CATEGORY_AMPS)                        \
    UNIT(amp_10, QVX_CATEGORY_AMPS)

// Takes any number of arguments and yields nothing. It drops the splitter rows from the
// declarations, since splitters have no register function and their classes come from
// utl_splitter.h.
#define CVX_NOTHING(...)
// The row UNIT(fx_01, QVX_CATEGORY_EFFECTS) becomes the declaration of fx_01_register, taking the
// vector by reference. The category plays no part here.
#define CVX_DECLARE_UNIT(name, category) void name##_register(std::vector<MODULE_CORE_INFO>& cores);
// This expansion has to stay at global scope. Inside the unnamed namespace below, the declared
// functions would have internal linkage and would not refer to the ones the units define.
CVX_MODULE_TABLE(CVX_DECLARE_UNIT, CVX_NOTHING)

namespace {

// In chooser order: category, name, the skin type of its button.
const MODULE_CATEGORY_INFO g_categories[] = {
    {QVX_CATEGORY_STOMP_BOXES, "Stomp boxes", 11},
    {QVX_CATEGORY_AMPS, "Amps", 14},
    {QVX_CATEGORY_PREAMPS, "Preamps", 8},
    {QVX_CATEGORY_POWERAMPS, "Poweramps", 9},
    {QVX_CATEGORY_SPEAKERS, "Speakers", 10},
    {QVX_CATEGORY_EFFECTS, "Effects", 12},
    {QVX_CATEGORY_TOOLS, "Tools", 13},
};

}

// Appends the categories in the order of the array and keeps what the vector already holds, so a
// second call on the same vector would list each category twice.
void CvxLoadModuleCategories(std::vector<MODULE_CATEGORY_INFO>& categories)
{
    categories.insert(categories.end(), std::begin(g_categories), std::end(g_categories));
}

// Runs the table from top to bottom, so a kind's place in the vector follows from its row.
// Starting from an empty vector, with one record appended per row, vsthost gets index 0, fx_volume
// 1 and, after the eleven effects, pre_tolvikHexan 11. A vector that already had entries would
// shift all of these indexes.
void CvxLoadModuleCores(std::vector<MODULE_CORE_INFO>& cores)
{
// Only the vector is passed on. A unit's category in the table is not used by either expansion, so
// changing it there alone does not change the unit's record.
#define CVX_UNIT_ROW(name, category) name##_register(cores);
// Splitters get their record here, with the class name as text for the kind's name. The row for
// utl_splitter_a gives a record named "utl_splitter_a" in the tools category with false as its
// last argument; utl_splitter_merge passes true.
#define CVX_SPLITTER_ROW(name, category, shown) \
    cores.push_back(MODULE_CORE_INFO(#name, category, THE_MODULE_ALLOCATORS(name), shown));
    // Both row macros use the name cores directly, so they depend on this function's parameter
    // keeping that name.
    CVX_MODULE_TABLE(CVX_UNIT_ROW, CVX_SPLITTER_ROW)
#undef CVX_UNIT_ROW
#undef CVX_SPLITTER_ROW
}

// ---------------------------------------------------------------- the product engine's lists

template <typename T, int Q>
void CvxNative_regular<T, Q>::LoadModuleCoreCategories()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "LoadModuleCoreCategories"));
    CvxLoadModuleCategories(this->m_moduleCategories);
    // The count covers the whole vector, not just what this call added: seven when it was empty
    // before. The cast matches %d, which expects an int.
    QVX_LOG(QVX_LOG_VERBOSE, "Loaded categories: %d", int(this->m_moduleCategories.size()));
}

template <typename T, int Q>
void CvxNative_regular<T, Q>::LoadModuleCoreList()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative_regular", "LoadModuleCoreList"));
    // The records go into this engine's own list, so a float and a double engine each fill a
    // separate vector.
    CvxLoadModuleCores(this->m_moduleCores);
    QVX_LOG(QVX_LOG_VERBOSE, "Loaded module cores: %d", int(this->m_moduleCores.size()));
}

// The member templates above are defined in this source, so other sources can link to them only
// through these explicit instantiations. The two pairs, float with 0 and double with 1, are those
// createOurNativePlug makes; another pair would need both of its lines here too.
template void CvxNative_regular<float, 0>::LoadModuleCoreCategories();
template void CvxNative_regular<float, 0>::LoadModuleCoreList();
template void CvxNative_regular<double, 1>::LoadModuleCoreCategories();
template void CvxNative_regular<double, 1>::LoadModuleCoreList();
