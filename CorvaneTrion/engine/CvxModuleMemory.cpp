#include "CorvaneTrion/engine/CvxModuleMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "CorvaneTrion/modules/effects/reverb_3.h"
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "base/core/qvxAppPaths.h"
#include "dsp/convolver/qvxImpulseExtent.h"
#include "dsp/soundfiles/qvxStoredPath.h"
#include "engine/core/Xi_miscCoreAccess.h"

namespace {

struct KindMemory {
    const char* kind;
    double fixed4, perHz4;  // 32-bit samples: bytes, and bytes per hertz
    double fixed8, perHz8;  // 64-bit samples
};

// Measured at 48 and 192 kHz by CvxModuleMemory_test, whose printing case
// writes these rows: the kinds that take more than a quarter of a mebibyte,
// each with its knobs at their tops (the longest lines its record may ask
// for within them) and no impulse, which the module's figure adds.
constexpr KindMemory g_kinds[] = {
    {"fx_volume", 48501, 5.371, 91995, 10.747},
    {"fx_02", 30085, 8.332, 53547, 16.667},
    {"reverb_2", 128709, 7.370, 250427, 14.747},
    {"compressor_tube", 220080, 0.002, 438096, 0.000},
    {"stereo_delay", 32, 1.200, 1424, 2.400},
    {"pre_tolvikHexan", 1078005, 0.004, 2140752, 0.000},
    {"pre_tolvikFernhold", 885179, 0.002, 1753424, 0.000},
    {"pre_tolvikRostan", 450181, 0.002, 887872, 0.000},
    {"pre_tolvikJorx", 593131, 0.004, 1171488, 0.000},
    {"pre_01", 320608, 0.002, 635952, 0.000},
    {"pre_02", 387728, 0.002, 769424, 0.000},
    {"pre_03", 426907, 0.004, 847776, 0.000},
    {"pre_04", 215467, 0.001, 426400, 0.000},
    {"pre_05", 215467, 0.001, 426416, 0.000},
    {"pre_06", 353483, 0.002, 701664, 0.000},
    {"pre_07", 429477, 0.005, 851936, 0.000},
    {"pre_08", 429163, 0.005, 851904, 0.000},
    {"power_tolvikHexan", 329824, 0.000, 653280, 0.000},
    {"power_tolvikFernhold", 330128, 0.000, 654080, 0.000},
    {"power_tolvikRostan", 224128, 0.000, 443280, 0.000},
    {"power_01", 343984, 0.000, 683424, 0.000},
    {"power_02", 344192, 0.000, 683792, 0.000},
    {"power_03", 326512, 0.000, 648736, 0.000},
    {"power_04", 227968, 0.000, 451616, 0.000},
    {"power_05", 228112, 0.000, 451760, 0.000},
    {"power_06", 326864, 0.000, 649312, 0.000},
    {"chorus", 12816, 1.601, 22048, 3.200},
    {"fx_noisegate", 162784, 0.001, 324608, 0.000},
    {"ped_qvs01", 232432, 0.001, 459088, 0.000},
    {"vibrato", 107664, 1.000, 214080, 2.000},
    {"flanger", 25104, 3.201, 43648, 6.400},
    {"delay", 138112, 36.001, 270192, 72.000},
    {"delay2", 137920, 18.001, 270000, 36.000},
    {"fx_auto_swell", 1808, 0.960, 3168, 1.920},
    {"fx_octapus", 287104, 0.000, 571296, 0.000},
    {"utl_tuner", 427536, 0.000, 808848, 0.000},
    {"utl_multi_tuner", 286763, 0.002, 569600, 0.001},
    {"amp_tolvikHexan", 1079136, 0.000, 2141488, 0.000},
    {"amp_tolvikHexanplus", 1287760, 0.000, 2556683, 0.000},
    {"amp_tolvikRostan", 670048, 0.002, 1324000, 0.000},
    {"amp_tolvikJorx", 593984, 0.000, 1171435, 0.000},
    {"amp_tolvikTierce", 789840, 0.000, 1157536, 0.000},
    {"amp_tolvikFernhold", 996800, 0.000, 1765952, 0.000},
    {"amp_06", 656416, 0.000, 1301392, 0.000},
    {"amp_07", 1076768, 0.000, 2136704, 0.000},
    {"amp_09", 880576, 0.000, 1745328, 0.001},
    {"amp_03", 649152, 0.000, 1287680, 0.000},
    {"amp_04", 339451, 0.000, 671088, 0.000},
    {"amp_01", 368336, 0.000, 728944, 0.000},
    {"amp_05", 753200, 0.000, 1495088, 0.000},
    {"amp_08", 460976, 0.000, 909792, 0.000},
    {"amp_10", 583072, 0.000, 1155376, 0.000},
};

// What a kind the table leaves out is taken to need.
constexpr int64_t QVX_SMALL_KIND = 256 * 1024;
// The rows are what one module took in one measurement; another record
// within the knobs, or the C library's bookkeeping, may take some bytes
// more.
constexpr double QVX_ROW_MARGIN = 1.02;
constexpr double QVX_ROW_SLACK = 4096.0;

}  // namespace

int64_t cvxEstimateKindBytes(const char* kind, double internalRate, int32_t sampleBytes)
{
    if (!kind || !*kind)
        return QVX_SMALL_KIND;
    const auto found = std::find_if(std::begin(g_kinds), std::end(g_kinds),
                                    [kind](const KindMemory& k) { return std::strcmp(k.kind, kind) == 0; });
    if (found == std::end(g_kinds))
        return QVX_SMALL_KIND;
    const bool wide = sampleBytes > 4;
    const double bytes =
        QVX_ROW_MARGIN *
            ((wide ? found->fixed8 : found->fixed4) + (wide ? found->perHz8 : found->perHz4) * std::max(internalRate, 0.0)) +
        QVX_ROW_SLACK;
    return int64_t(std::min(bytes, 9.0e18));
}

namespace {

// What an impulse takes in a convolver, in samples of the engine's type, by
// the frames (taps) it holds at the rate it is convolved at. Measured over
// impulses of 2,000 frames to the loaders' limits, mono and stereo, at 48 to
// 768 kHz in both engines (CvxModuleRecordMemory_test checks that they
// bound what a module takes), with room: the partitions' spectra and the input
// history take about 8.5 samples a frame in the FFT convolver, 18 to 34 a
// tap in the cabinet's, whose shorter partitions cost more a tap.
constexpr double FFT_VALUES_PER_FRAME = 11.0;
constexpr double FFT_VALUES_FIXED = 64.0 * 1024.0;
constexpr double CABINET_VALUES_PER_TAP = 26.0;
constexpr double CABINET_VALUES_FIXED_PER_TAP = 14.0;
constexpr double CABINET_VALUES_FIXED = 512.0 * 1024.0;
// The FFT convolvers of the reverbs and springs run in blocks of this
// length; a reverb sent longer blocks keeps a second plan for shorter ones.
constexpr int32_t FFT_BLOCK = 1 << reverb_3<float, 0>::kOrder;

// Where a kind keeps its FFT convolver's settings in its record, and
// whether it may keep a second plan.
struct FFTImpulseKind {
    const char* kind;
    ptrdiff_t offset;
    bool twoPlans;
};
constexpr FFTImpulseKind g_fftKinds[] = {
    {"reverb_3", ptrdiff_t(offsetof(reverb_3Preset, impulse)), true},
    {"pre_tolvikRostan", ptrdiff_t(offsetof(tolvikRostanPreset, springReverb)), false},
    {"amp_tolvikRostan", ptrdiff_t(offsetof(tolvikRostanPreset, springReverb)), false},
    {"pre_tolvikFernhold", ptrdiff_t(offsetof(tolvikFernholdPreset, reverb)), false},
    {"amp_tolvikFernhold", ptrdiff_t(offsetof(tolvikFernholdPreset, reverb)), false},
};

// The module's record, a copy the caller owns, and its length; null when
// the module gives none.
std::unique_ptr<uint8_t[]> copyRecord(Xi_miscCoreAccess* module, int32_t& length)
{
    const int32_t size = module->getPresetBlobSize(QVX_BLOB_SHORT);
    std::unique_ptr<uint8_t[]> blob(module->getPresetBlob(QVX_BLOB_SHORT));
    length = size - QVX_BLOB_SHORT_HEADER_SIZE;
    if (!blob || length <= 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> record(new uint8_t[size_t(length)]);
    std::memcpy(record.get(), blob.get() + QVX_BLOB_SHORT_HEADER_SIZE, size_t(length));
    return record;
}

double fftImpulseBytes(const FFTImpulseKind& kind, Xi_miscCoreAccess* module, double internalRate,
                       int32_t sampleBytes, int32_t blockFrames)
{
    int32_t length = 0;
    const std::unique_ptr<uint8_t[]> record = copyRecord(module, length);
    if (!record || length < kind.offset + ptrdiff_t(sizeof(qvxcFFTConvolverParams)))
        return 0.0;
    qvxcFFTConvolverParams p;
    std::memcpy(&p, record.get() + kind.offset, sizeof p);
    const bool halfRate = p.halfRate == QVX_SWITCH_ON;
    const std::string name(p.impulseFile, strnlen(p.impulseFile, sizeof p.impulseFile));
    // Springs and reverb alike read their names from reverbs/.
    const wxString path = qvxResolveStoredPath(wxString::FromUTF8(qvxInstallationFolder() + "/reverbs/"),
                                               wxString::FromUTF8(name), p.relativePath == QVX_SWITCH_ON);
    const double frames = double(qvxFFTImpulseFrames(path, float(halfRate ? internalRate / 2.0 : internalRate)));
    if (frames <= 0.0)
        return 0.0;
    // The second plan comes where the main one takes head blocks longer
    // than the convolver's own, which blocks longer than it allow.
    const int32_t convolved = halfRate ? blockFrames / 2 : blockFrames;
    const int plans = kind.twoPlans && convolved > FFT_BLOCK ? 2 : 1;
    return plans * (FFT_VALUES_PER_FRAME * frames + FFT_VALUES_FIXED) * sampleBytes;
}

double cabinetImpulseBytes(Xi_miscCoreAccess* module, double internalRate, int32_t sampleBytes)
{
    int32_t length = 0;
    const std::unique_ptr<uint8_t[]> record = copyRecord(module, length);
    if (!record || length < int32_t(sizeof(convolverPreset)))
        return 0.0;
    convolverPreset s;
    std::memcpy(&s, record.get(), sizeof s);
    const bool halfRate = s.forceDownsampling == QVX_SWITCH_ON;
    const double rate = halfRate ? internalRate / 2.0 : internalRate;
    const std::string path = convolver<float, 0>::resolveImpulsePath(s);
    const double taps = double(qvxCabinetImpulseTaps(wxString::FromUTF8(path), float(rate)));
    if (taps <= 0.0)
        return 0.0;
    return (CABINET_VALUES_PER_TAP * taps + std::min(CABINET_VALUES_FIXED, CABINET_VALUES_FIXED_PER_TAP * taps)) *
           sampleBytes;
}

}  // namespace

int64_t cvxEstimateModuleBytes(Xi_miscCoreAccess* module, double internalRate, int32_t sampleBytes,
                               int32_t blockFrames)
{
    const char* kind = module ? module->getModuleName() : nullptr;
    double bytes = double(cvxEstimateKindBytes(kind, internalRate, sampleBytes));
    if (!kind)
        return int64_t(bytes);
    if (std::strcmp(kind, "convolver") == 0)
        bytes += cabinetImpulseBytes(module, internalRate, sampleBytes);
    for (const FFTImpulseKind& k : g_fftKinds)
        if (std::strcmp(kind, k.kind) == 0)
            bytes += fftImpulseBytes(k, module, internalRate, sampleBytes, blockFrames);
    return int64_t(std::min(bytes, 9.0e18));
}
