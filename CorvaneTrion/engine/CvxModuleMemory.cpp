#include "CorvaneTrion/engine/CvxModuleMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct KindMemory {
    const char* kind;
    double fixed4, perHz4;   // 32-bit samples: bytes, and bytes per hertz
    double fixed8, perHz8;   // 64-bit samples
};

// Measured at 48 and 192 kHz by CvxModuleMemory_test, whose printing case
// writes these rows: the kinds that take more than a quarter of a mebibyte.
constexpr KindMemory g_kinds[] = {
    {"fx_volume", 48480, 5.371, 91883, 10.747},
    {"fx_02", 30091, 7.731, 53435, 15.467},
    {"reverb_2", 227253, 7.130, 447387, 14.267},
    {"compressor_tube", 220448, 0.000, 437600, 0.000},
    {"stereo_delay", 1312, 1.193, 1376, 2.400},
    {"pre_tolvikHexan", 1175968, 0.000, 2336144, 0.000},
    {"pre_tolvikFernhold", 898496, 0.000, 1777445, 0.001},
    {"pre_tolvikRostan", 563040, 0.000, 1110139, 0.000},
    {"pre_tolvikJorx", 987792, 0.000, 1959584, 0.000},
    {"pre_01", 320800, 0.000, 635712, 0.000},
    {"pre_02", 387904, 0.000, 769200, 0.000},
    {"pre_03", 427088, 0.000, 847312, 0.000},
    {"pre_04", 215536, 0.000, 426288, 0.000},
    {"pre_05", 215536, 0.000, 426304, 0.000},
    {"pre_06", 353680, 0.000, 701440, 0.000},
    {"pre_07", 429840, 0.000, 851616, 0.000},
    {"pre_08", 429520, 0.000, 851488, 0.000},
    {"power_tolvikHexan", 329728, 0.000, 653120, 0.000},
    {"power_tolvikFernhold", 330064, 0.000, 653808, 0.000},
    {"power_tolvikRostan", 224048, 0.000, 443184, 0.000},
    {"power_01", 343888, 0.000, 683248, 0.000},
    {"power_02", 344096, 0.000, 683616, 0.000},
    {"power_03", 326400, 0.000, 648560, 0.000},
    {"power_04", 326464, 0.000, 648624, 0.000},
    {"power_05", 326608, 0.000, 648768, 0.000},
    {"power_06", 326768, 0.000, 649152, 0.000},
    {"chorus", 12896, 1.600, 22000, 3.200},
    {"fx_noisegate", 162880, 0.000, 324560, 0.000},
    {"ped_qvs01", 331200, 0.000, 656112, 0.000},
    {"fx_tremolo", 212096, 0.000, 423280, 0.000},
    {"vibrato", 107648, 1.000, 214048, 2.000},
    {"flanger", 25248, 3.200, 43600, 6.400},
    {"delay", 434096, 36.000, 861520, 72.000},
    {"delay2", 236688, 18.000, 466992, 36.000},
    {"fx_auto_swell", 1776, 0.856, 3120, 1.712},
    {"fx_octapus", 286192, 0.004, 570944, 0.000},
    {"utl_tuner", 427664, 0.000, 808032, 0.001},
    {"utl_multi_tuner", 286560, 0.002, 570011, 0.000},
    {"amp_tolvikHexan", 1176400, 0.000, 2336960, 0.000},
    {"amp_tolvikHexanplus", 1286464, 0.000, 2554944, 0.000},
    {"amp_tolvikRostan", 781280, 0.001, 1546576, 0.000},
    {"amp_tolvikJorx", 987792, 0.000, 1959584, 0.000},
    {"amp_tolvikTierce", 1084672, 0.000, 1945824, 0.000},
    {"amp_tolvikFernhold", 1009232, 0.000, 1791376, 0.000},
    {"amp_06", 754800, 0.000, 1498192, 0.000},
    {"amp_07", 1075520, 0.000, 2135088, 0.000},
    {"amp_09", 1175824, 0.000, 2336320, 0.000},
    {"amp_03", 648544, 0.000, 1287056, 0.000},
    {"amp_04", 437984, 0.000, 868032, 0.000},
    {"amp_01", 368240, 0.000, 728800, 0.000},
    {"amp_05", 752768, 0.000, 1494528, 0.000},
    {"amp_08", 756752, 0.000, 1501392, 0.000},
    {"amp_10", 681040, 0.000, 1351968, 0.000},
};

// What a kind the table leaves out is taken to need.
constexpr int64_t QVX_SMALL_KIND = 256 * 1024;

}  // namespace

int64_t cvxEstimateModuleBytes(const char* kind, double internalRate, int32_t sampleBytes)
{
    if (!kind || !*kind)
        return QVX_SMALL_KIND;
    const auto found = std::find_if(std::begin(g_kinds), std::end(g_kinds),
                                    [kind](const KindMemory& k) { return std::strcmp(k.kind, kind) == 0; });
    if (found == std::end(g_kinds))
        return QVX_SMALL_KIND;
    const bool wide = sampleBytes > 4;
    const double bytes = (wide ? found->fixed8 : found->fixed4) +
                         (wide ? found->perHz8 : found->perHz4) * std::max(internalRate, 0.0);
    return int64_t(std::min(bytes, 9.0e18));
}
