#include "dsp/soundfiles/qvxStoredPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class qvxStoredPathTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "qvxStoredPath-XXXXXX").string();
    m_root = mkdtemp(pattern.data());
    fs::create_directories(m_root + "/reverbs/Amps");
    std::ofstream(m_root + "/reverbs/Amps/Fernhold.ewav") << "x";
    std::ofstream(m_root + "/reverbs/Default.ewav") << "x";
    m_folder = m_root + "/reverbs/";
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string resolve(const std::string& name, bool relative, const std::string* folder = nullptr)
  {
    return std::string(qvxResolveStoredPath(wxString::FromUTF8(folder ? *folder : m_folder), wxString::FromUTF8(name), relative)
                           .utf8_str());
  }

  std::string m_root, m_folder;
};

TEST_F(qvxStoredPathTest, NamesInsideTheFolder)
{
  const struct
  {
    const char* stored;
    const char* expected; // below the folder; "" for no usable name
  } cases[] = {
      {"Amps/Fernhold.ewav", "Amps/Fernhold.ewav"},
      {"Amps\\Fernhold.ewav", "Amps/Fernhold.ewav"},
      {"amps/FERNHOLD.ewav", "Amps/Fernhold.ewav"},     // found without regard to case
      {"/Amps//./Fernhold.ewav", "Amps/Fernhold.ewav"}, // no way out through a leading '/'
      {"../../etc/passwd", "passwd"},                   // climbing out: base name in the folder
      {"Amps/../../Default.ewav", "Default.ewav"},
      {"..\\..\\secret.wav", "secret.wav"},
      {"Missing/none.wav", "Missing/none.wav"},         // nothing to match: the name as given
      {"..", ""},
      {"..\\.", ""},                                   // climbing out to the folder itself
      {"a/../.", ""},
      {"", ""},
  };
  for (const auto& c : cases)
  {
    const std::string expected = *c.expected ? m_folder + c.expected : "";
    EXPECT_EQ(resolve(c.stored, true), expected) << c.stored;
  }
}

TEST_F(qvxStoredPathTest, PathsOfTheirOwn)
{
  // A path of its own stays as it is, found without regard to case when needed.
  EXPECT_EQ(resolve(m_root + "/reverbs/Default.ewav", false), m_root + "/reverbs/Default.ewav");
  EXPECT_EQ(resolve(m_root + "/REVERBS/default.EWAV", false), m_root + "/reverbs/Default.ewav");
  EXPECT_EQ(resolve("/no/such/file.wav", false), "/no/such/file.wav");
  // A Windows absolute path cannot exist here: its base name in the folder.
  EXPECT_EQ(resolve("C:\\Program Files\\Impulses\\Default.ewav", false), m_folder + "Default.ewav");
  EXPECT_EQ(resolve("d:/x/default.ewav", true), m_folder + "Default.ewav");
  EXPECT_EQ(resolve("\\\\server\\share\\Amps\\Fernhold.ewav", false), m_folder + "Fernhold.ewav");
}

TEST_F(qvxStoredPathTest, FolderIsJoinedAsGiven)
{
  const std::string folder = m_root + "/reverbs";
  EXPECT_EQ(resolve("x.wav", true, &folder), m_root + "/reverbsx.wav");
  EXPECT_EQ(resolve("/Default.ewav", true, &folder), m_root + "/reverbsDefault.ewav");
}
