#include "CorvaneTrion/engine/CvxModuleMemory.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct KindMemory {
    const char* kind;
    double fixed4, perHz4;  // 32-bit samples: bytes, and bytes per hertz
    double fixed8, perHz8;  // 64-bit samples
};

// Measured at 48 and 192 kHz by CvxModuleMemory_test, whose printing case
// writes these rows: the kinds that take more than a quarter of a mebibyte.
constexpr KindMemory g_kinds[] = {
    {"fx_volume", 48539, 5.371, 91947, 10.747},
    {"fx_02", 30037, 7.732, 53499, 15.467},
    {"reverb_2", 128693, 7.130, 250139, 14.267},
    {"compressor_tube", 220496, 0.000, 437664, 0.000},
    {"stereo_delay", 32, 1.200, 1376, 2.400},
    {"pre_tolvikHexan", 1078608, 0.000, 2140192, 0.000},
    {"pre_tolvikFernhold", 899232, 0.000, 1779115, 0.000},
    {"pre_tolvikRostan", 464048, 0.000, 913600, 0.000},
    {"pre_tolvikJorx", 593824, 0.000, 1171216, 0.000},
    {"pre_01", 320848, 0.000, 635808, 0.000},
    {"pre_02", 387952, 0.000, 769296, 0.000},
    {"pre_03", 427472, 0.000, 847440, 0.000},
    {"pre_04", 215568, 0.000, 426352, 0.000},
    {"pre_05", 215568, 0.000, 426368, 0.000},
    {"pre_06", 353728, 0.000, 701536, 0.000},
    {"pre_07", 430224, 0.000, 851744, 0.000},
    {"pre_08", 429904, 0.000, 851616, 0.000},
    {"power_tolvikHexan", 329792, 0.000, 653216, 0.000},
    {"power_tolvikFernhold", 330128, 0.000, 653904, 0.000},
    {"power_tolvikRostan", 224096, 0.000, 443248, 0.000},
    {"power_01", 343968, 0.000, 683360, 0.000},
    {"power_02", 344176, 0.000, 683728, 0.000},
    {"power_03", 326464, 0.000, 648656, 0.000},
    {"power_04", 227920, 0.000, 451552, 0.000},
    {"power_05", 228064, 0.000, 451696, 0.000},
    {"power_06", 326832, 0.000, 649248, 0.000},
    {"chorus", 12896, 1.600, 22000, 3.200},
    {"fx_noisegate", 162880, 0.000, 324560, 0.000},
    {"ped_qvs01", 232640, 0.000, 459040, 0.000},
    {"vibrato", 107664, 1.000, 214080, 2.000},
    {"flanger", 25248, 3.200, 43600, 6.400},
    {"delay", 138336, 36.000, 270144, 72.000},
    {"delay2", 138144, 18.000, 269952, 36.000},
    {"fx_auto_swell", 1797, 0.856, 3120, 1.712},
    {"fx_octapus", 286811, 0.000, 570944, 0.000},
    {"utl_tuner", 427259, 0.000, 808288, 0.000},
    {"utl_multi_tuner", 287296, 0.000, 570160, 0.000},
    {"amp_tolvikHexan", 1079051, 0.000, 2141392, 0.000},
    {"amp_tolvikHexanplus", 1287941, 0.001, 2556597, 0.000},
    {"amp_tolvikRostan", 682848, 0.000, 1349632, 0.000},
    {"amp_tolvikJorx", 593771, 0.000, 1171216, 0.000},
    {"amp_tolvikTierce", 789504, 0.000, 1157488, 0.000},
    {"amp_tolvikFernhold", 1009712, 0.000, 1792304, 0.000},
    {"amp_06", 656384, 0.000, 1301360, 0.000},
    {"amp_07", 1076165, 0.002, 2136384, 0.000},
    {"amp_09", 880576, 0.000, 1744875, 0.001},
    {"amp_03", 648816, 0.000, 1287360, 0.000},
    {"amp_04", 339440, 0.000, 670992, 0.000},
    {"amp_01", 368288, 0.000, 728896, 0.000},
    {"amp_05", 753019, 0.000, 1494896, 0.000},
    {"amp_08", 461040, 0.000, 909552, 0.000},
    {"amp_10", 582736, 0.000, 1155040, 0.000},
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
    const double bytes =
        (wide ? found->fixed8 : found->fixed4) + (wide ? found->perHz8 : found->perHz4) * std::max(internalRate, 0.0);
    return int64_t(std::min(bytes, 9.0e18));
}
