// Renders the cabinet impulses the system ships through our own speaker
// cabinet model, speaker_01 (the 64-bit engine's instance at 44100 Hz):
// a unit impulse goes in, 8192 frames come out, levelled to a peak of 0.9 and
// written as plain 32-bit float WAVE (a plain file reads the same under an
// ".ewav" name). Both stress amounts are 0, so the speaker's distortion curves
// are straight and the response is linear: the impulse is the model's
// transfer function, not one snapshot of a distorting system.
//
// Usage: qvxCabinetImpulseGen <data folder>   (the repository's data/ to
// refresh the committed files; it must hold speakers/ already, written by
// qvxSpeakerModelGen). The output depends only on the table below and the
// speaker files.
//
// The files carry the names of the shipped-impulse table the amplifiers read
// their default cabinets from, so every default names a file written here.

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/cabinets/speaker_01.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxRecordIO.h"
#include "base/message/qvxPathReports.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kFrames = 8192;
constexpr float kPeak = 0.9f;

struct Cabinet
{
  qvxCabinetImpulse impulse;   // the file, by its row of the shipped-impulse table
  int speakerType;     // speaker-model file: 1-6 12-inch types, 7 the 15-inch, 8 the 10-inch
  int speakers;        // 1, 2 or 4
  float height, width, depth;          // inner box, m
  int micModel;                        // microphone row (0 SX57, 1 MDX421 U, 2 MDX441 Normal, 7 UX87 Omni ...)
  float distance, coneOffset, angle;   // m, m, rad
};

// clang-format off
constexpr Cabinet kCabinets[] = {
  // The convolver's default: a closed 4x12 with the default speaker type, SX57 close to the cone.
  {qvxCabinetImpulse::Default4x12, 4, 4, 0.72f, 0.74f, 0.33f, 0, 0.03f, 0.04f, 0.0f},
  // Hexan cabinets: the vintage type in a 4x12, MDX441 on axis (a) or SX7-like SX57 off the cone (b).
  {qvxCabinetImpulse::HexanA,      5, 4, 0.74f, 0.76f, 0.34f, 2, 0.05f, 0.03f, 0.0f},
  {qvxCabinetImpulse::HexanB,      5, 4, 0.74f, 0.76f, 0.34f, 0, 0.08f, 0.09f, 0.8f},
  // Rostan: an open-ish 2x12 with the bright 12-inch type and an MDX421.
  {qvxCabinetImpulse::Rostan,      1, 2, 0.48f, 0.68f, 0.26f, 1, 0.06f, 0.05f, 0.0f},
  // Jorx: the ceramic vintage type in a deep 4x12, picked up with the small-diaphragm KMX84 row.
  {qvxCabinetImpulse::Jorx,        3, 4, 0.76f, 0.76f, 0.36f, 13, 0.10f, 0.06f, 1.2f},
  // Tierce: the clean high-headroom type, MDX441 with its 6 dB bass cut.
  {qvxCabinetImpulse::Tierce,      6, 4, 0.72f, 0.74f, 0.33f, 3, 0.05f, 0.02f, 0.0f},
  // Fernhold: the light 12-inch type, SX57 off axis.
  {qvxCabinetImpulse::Fernhold,    2, 4, 0.74f, 0.75f, 0.35f, 0, 0.06f, 0.08f, 2.4f},
  // The generic amplifiers' further defaults.
  {qvxCabinetImpulse::Flex,        1, 4, 0.74f, 0.76f, 0.34f, 0, 0.05f, 0.10f, 0.6f},
  {qvxCabinetImpulse::British1972, 5, 4, 0.72f, 0.74f, 0.33f, 8, 0.25f, 0.05f, 0.0f},
  {qvxCabinetImpulse::Vintage4x12, 3, 4, 0.72f, 0.74f, 0.33f, 1, 0.08f, 0.05f, 0.0f},
  {qvxCabinetImpulse::Fox2x12,     5, 2, 0.50f, 0.66f, 0.25f, 15, 0.12f, 0.04f, 0.0f},
};
// clang-format on

// One rendering per row of the shipped-impulse table, in its order: no
// amplifier names a file this program does not write.
constexpr bool rendersEveryImpulse()
{
  if (std::size(kCabinets) != std::size(qvxCabinetImpulses))
    return false;
  for (size_t k = 0; k < std::size(kCabinets); ++k)
    if (size_t(kCabinets[k].impulse) != k)
      return false;
  return true;
}
static_assert(rendersEveryImpulse());

using Engine = CvxNative_regular<double, 1>;

bool render(Engine& engine, const Cabinet& cab, const std::string& folder)
{
  std::unique_ptr<Xi_miscCoreAccess> made(engine.createNewModule("speaker_01"));
  auto* module = dynamic_cast<speaker_01<double, 1>*>(made.get());
  if (!module)
    return false;

  std::vector<uint8_t> record(sizeof(speaker01Preset), 0);
  {
    std::unique_ptr<uint8_t[]> blob(module->OnGetPreset());
    std::copy(blob.get(), blob.get() + record.size(), record.begin());
  }
  qvxPutLEInt32(&record[0], cab.speakerType);
  qvxPutLEFloat(&record[20], cab.height);
  qvxPutLEFloat(&record[24], cab.width);
  qvxPutLEFloat(&record[28], cab.depth);
  qvxPutLEInt32(&record[32], cab.speakers);
  qvxPutLEFloat(&record[52], cab.distance);
  qvxPutLEFloat(&record[56], cab.coneOffset);
  qvxPutLEFloat(&record[60], cab.angle);
  qvxPutLEInt32(&record[64], 1);
  qvxPutLEInt32(&record[68], cab.micModel);
  qvxPutLEFloat(&record[96], 0.0f);
  qvxPutLEFloat(&record[100], 0.0f);
  module->OnSetPreset(record.data(), int32_t(record.size()));
  module->prepare();

  std::vector<double> x(kFrames, 0.0);
  x[0] = 1.0;
  double* channel[1] = {x.data()};
  module->processDoubleBuffers(channel, kFrames, 1);
  module->unprepare();

  double peak = 0;
  for (double v : x)
    peak = std::max(peak, std::fabs(v));
  if (!(peak > 0) || !std::isfinite(peak))
    return false;
  std::vector<float> out(kFrames);
  for (int i = 0; i < kFrames; ++i)
    out[size_t(i)] = float(x[size_t(i)] * (double(kPeak) / peak));

  const std::string path = folder + "/impulses/" + qvxCabinetImpulseFile(cab.impulse);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, true);
  return file.isOpen() && file.writeWave(out.data(), kFrames, 1, kRate);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: qvxCabinetImpulseGen <data folder>\n");
    return 2;
  }
  const std::string folder = std::filesystem::absolute(argv[1]).string();

  // The engine finds its data folder through the registry: one naming ours.
  const std::string registry = std::filesystem::temp_directory_path().string() + "/qvxCabinetImpulseGen.ini";
  std::ofstream(registry) << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << folder << "\n";
  setenv("QVX_REGISTRY", registry.c_str(), 1);
  qvxInitModulePaths();
  qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
  qvxGetDataPath("");

  Engine engine(nullptr);
  engine.LoadModuleCoreCategories();
  engine.LoadModuleCoreList();
  // The 64-bit engine runs at four times the host rate.
  engine.setExternalSampleRate(kRate / 4.0f);
  int failed = 0;
  if (engine.getInternalSampleRate() != float(kRate))
    failed = 1;
  for (const Cabinet& cab : kCabinets)
  {
    const bool ok = failed == 0 && render(engine, cab, folder);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qvxCabinetImpulseFile(cab.impulse));
    failed += ok ? 0 : 1;
  }
  std::remove(registry.c_str());
  return failed == 0 ? 0 : 1;
}
