// A conf.ini of random bytes: start-up goes on, and only lines that are settings count.
#include <QPushButton>

#include "WindowFixture.h"

namespace kirav::test {
namespace {

// Each case pairs a conf.ini body with the image path and the capture-button visibility that
// start-up should end with.
struct ConfigCase {
  const char* name;
  std::string content;
  QString imagePath;
  bool buttonShown;
};

// Lets gtest name a case by its label instead of printing 256 KiB of bytes.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class ConfigFaultTest : public WindowFixture, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFaultTest, StartUpGoesOn) {
  WriteFile(dir.path() / "conf.ini", GetParam().content);
  EXPECT_EQ(Window().ImagePath(), GetParam().imagePath);
  EXPECT_EQ(!Window().captureButton()->isHidden(), GetParam().buttonShown);
  ExpectWorksOn();
}

// 256 << 10 is 262144 random bytes, with seeds 31 and 32 giving different noise; in the second
// case the CRLF setting lines after the noise still hide the button and set the path.
INSTANTIATE_TEST_SUITE_P(
    Garbage, ConfigFaultTest,
    ::testing::Values(
        ConfigCase{"RandomBytesLeaveTheDefaults", RandomBytes(256 << 10, 31), "", true},
        ConfigCase{"SettingsAfterRandomBytesStillCount",
                   RandomBytes(256 << 10, 32) + "\r\nSCREENSHOT=NO\r\nIMAGE_PATH=/tmp/shots/\r\n",
                   "/tmp/shots/", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kirav::test
