// Writes the speaker-model files the system ships, one per speaker type:
//
//   speakers/model_0.eq8 .. model_8.eq8   (384-byte current layout)
//
// Usage: qvxSpeakerModelGen <data folder>   (the repository's data/ to refresh
// the committed files). The files depend only on the table below.
//
// Each type is eight filter bands, all run as biquads. A guitar speaker's
// response, as its bands draw it:
//   - a high pass just below the cone's free-air resonance, and a peak at the
//     resonance itself (80 to 110 Hz for 12-inch cones, lower for 15-inch,
//     higher for 10-inch);
//   - a dip in the low mids where the cone moves as a piston;
//   - a presence rise (2 to 4 kHz) where the cone begins to break up, with
//     one or two narrow break-up peaks around it;
//   - a steep fall above 5 to 6 kHz (two low passes), which is why guitar
//     speakers never sound fizzy; 15-inch cones fall from about 4 kHz,
//     10-inch ones stay brighter.
// Type 0 ("None") has every band off, so the bank passes the signal.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/qvxRecordIO.h"

namespace
{
// Filter type codes of the generic filter.
enum { PEAK = 1, LOW_SHELF = 2, HIGH_SHELF = 3, LOW_PASS = 4, HIGH_PASS = 5 };

struct Band
{
  int type;          // 0: band off
  float frequency;   // Hz
  float gainDb;      // band gain (peaks and shelves)
  float q;
};

struct Model
{
  const char* label;   // what the speakers page lists
  Band band[8];
};

// clang-format off
const Model kModels[9] = {
  {"None", {}},
  // Bright, aggressive 12-inch with a strong upper-mid bark.
  {"Red Tinker 12\"", {{HIGH_PASS, 70, 0, 0.8f}, {PEAK, 105, 4.5f, 1.4f}, {PEAK, 450, -2.5f, 0.9f},
                       {PEAK, 2500, 4.0f, 1.2f}, {PEAK, 4200, 3.0f, 3.0f}, {PEAK, 1400, 1.5f, 3.5f},
                       {LOW_PASS, 5800, 0, 0.9f}, {LOW_PASS, 6800, 0, 0.7f}}},
  // Lighter cone: looser low end, softer presence.
  {"Tinker Light 12\"", {{HIGH_PASS, 65, 0, 0.8f}, {PEAK, 95, 5.0f, 1.6f}, {PEAK, 500, -2.0f, 0.8f},
                         {PEAK, 2200, 3.0f, 1.0f}, {PEAK, 3600, 2.0f, 3.0f}, {PEAK, 1100, 1.0f, 3.0f},
                         {LOW_PASS, 5400, 0, 0.9f}, {LOW_PASS, 6500, 0, 0.7f}}},
  // Vintage ceramic 12-inch: round, rather flat mids, early roll-off.
  {"Jensn P12R Vintage 12\"", {{HIGH_PASS, 75, 0, 0.7f}, {PEAK, 110, 3.5f, 1.3f}, {PEAK, 700, 1.5f, 0.8f},
                               {PEAK, 2000, 2.5f, 1.1f}, {PEAK, 3200, 2.0f, 2.5f}, {PEAK, 900, -1.0f, 2.0f},
                               {LOW_PASS, 5000, 0, 0.8f}, {LOW_PASS, 6000, 0, 0.7f}}},
  // Warm 12-inch, pronounced low-mid hump and smooth top (the default type).
  {"Heavenly Green 12\"", {{HIGH_PASS, 70, 0, 0.8f}, {PEAK, 90, 4.0f, 1.5f}, {PEAK, 400, -3.0f, 0.9f},
                           {PEAK, 1600, 2.0f, 1.2f}, {PEAK, 2800, 4.5f, 1.3f}, {PEAK, 4500, 2.0f, 3.5f},
                           {LOW_PASS, 5600, 0, 0.9f}, {LOW_PASS, 6600, 0, 0.7f}}},
  // Alnico-like vintage 12-inch: chimey top, soft compression of the mids.
  {"Heavenly Vintage 12\"", {{HIGH_PASS, 72, 0, 0.8f}, {PEAK, 100, 3.5f, 1.4f}, {PEAK, 550, -1.5f, 0.9f},
                             {PEAK, 2400, 3.5f, 1.1f}, {PEAK, 3800, 3.0f, 2.5f}, {PEAK, 1250, 1.5f, 3.0f},
                             {LOW_PASS, 6000, 0, 0.9f}, {LOW_PASS, 7000, 0, 0.7f}}},
  // Clean, high-headroom 12-inch: bell-like presence, tight bass.
  {"Heavenly Blue 12\"", {{HIGH_PASS, 80, 0, 0.9f}, {PEAK, 108, 3.0f, 1.8f}, {PEAK, 480, -2.0f, 1.0f},
                          {PEAK, 3000, 5.0f, 1.4f}, {PEAK, 4000, 2.5f, 3.0f}, {PEAK, 1800, 1.0f, 3.0f},
                          {LOW_PASS, 6000, 0, 1.0f}, {LOW_PASS, 7200, 0, 0.7f}}},
  // 15-inch: deep resonance, early fall.
  {"Jensn C15N Vintage 15\"", {{HIGH_PASS, 50, 0, 0.7f}, {PEAK, 65, 5.0f, 1.5f}, {PEAK, 350, -2.0f, 0.8f},
                               {PEAK, 1800, 2.0f, 1.0f}, {PEAK, 2600, 2.5f, 2.0f}, {PEAK, 800, 1.0f, 2.5f},
                               {LOW_PASS, 4000, 0, 0.8f}, {LOW_PASS, 5000, 0, 0.7f}}},
  // 10-inch: higher resonance, brighter and thinner.
  {"Jensn Mod10-35 10\"", {{HIGH_PASS, 95, 0, 0.8f}, {PEAK, 120, 4.0f, 1.5f}, {PEAK, 600, -1.5f, 0.9f},
                           {PEAK, 2800, 3.5f, 1.2f}, {PEAK, 4800, 3.0f, 2.5f}, {PEAK, 1600, 1.5f, 3.0f},
                           {LOW_PASS, 6800, 0, 0.9f}, {LOW_PASS, 8000, 0, 0.7f}}},
};
// clang-format on

std::vector<uint8_t> encode(const Model& m)
{
  std::vector<uint8_t> b(384, 0);
  qvxPutLEInt32(b.data(), 2006);
  qvxPutLEInt32(b.data() + 4, 2006);
  for (int i = 0; i < 8; ++i)
  {
    const Band& band = m.band[i];
    const int32_t on = band.type != 0 ? 2006 : 0;
    qvxPutLEInt32(b.data() + 8 + 4 * i, on);
    qvxPutLEInt32(b.data() + 40 + 4 * i, on);
    uint8_t* r = b.data() + 72 + 36 * i;
    qvxPutLEFloat(r, band.frequency);
    qvxPutLEFloat(r + 4, band.gainDb);
    qvxPutLEFloat(r + 8, band.q);
    qvxPutLEFloat(r + 12, 0.0f);   // output gain 0 dB
    qvxPutLEInt32(r + 16, band.type);
  }
  return b;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: qvxSpeakerModelGen <data folder>\n");
    return 2;
  }
  for (int n = 0; n < 9; ++n)
  {
    const std::string path = std::string(argv[1]) + "/speakers/model_" + std::to_string(n) + ".eq8";
    const std::vector<uint8_t> bytes = encode(kModels[n]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
    {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s  %s\n", path.c_str(), kModels[n].label);
  }
  return 0;
}
