// libFuzzer target for the preference file reader: every input is loaded as
// "preferences.dat", read through the accessors the program uses, saved and
// loaded again. A refused file leaves no record behind; whatever a load
// keeps must save to a file that loads to the same records: a second save
// that differs from the first breaks a rule. Built with clang by
// run_fuzz_pref.sh; the replay test runs the same entry under g++.
#include "base/preferences/qvxPref.h"
#include "tests/fuzz/fuzzCheck.h"
#include "tests/fuzz/fuzzCpuBudget.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string scratchPath(const char* what)
{
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/qvxpref-fuzz-" + std::to_string(getpid()) + what;
}

std::string slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const qvxFuzzCpuBudget budget;
  static const std::string input = scratchPath(".dat");
  static const std::string first = scratchPath("-1.dat");
  static const std::string second = scratchPath("-2.dat");
  FILE* f = std::fopen(input.c_str(), "wb");
  if (!f)
    return 0;
  if (size > 0)
    std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    qvxPref store;
    store.setPath(input);
    const bool loaded = store.load();
    qvxFuzzNote(loaded);
    const int32_t tech = store.getInt("audio tech", 3);
    const int32_t device = store.getInt("audio device in", -1);
    const std::string md5 = store.getString("audio configuration md5", "none");
    if (!loaded)
      FUZZ_CHECK(tech == 3 && device == -1 && md5 == "none");
    store.setInt("audio samplerate", 48000);
    store.setString("audio configuration md5", "0123456789abcdef0123456789abcdef");
    store.setPath(first);
    FUZZ_CHECK(store.save());
    store.setPath("");
  }
  {
    qvxPref store;
    store.setPath(first);
    FUZZ_CHECK(store.load());
    store.setPath(second);
    store.save();
    store.setPath("");
  }
  FUZZ_CHECK(slurp(first) == slurp(second));
  std::remove(input.c_str());
  std::remove(first.c_str());
  std::remove(second.c_str());
  return 0;
}
