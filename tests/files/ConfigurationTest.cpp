/*
 * Checks the conf.ini reader with a table of cases. Each case runs through ParseConfiguration on
 * the text and through ReadConfiguration on the same bytes written to disk, and both must agree.
 * Separate tests cover a missing file, a folder read as the file, and lines of a megabyte. Only
 * IMAGE_PATH and SCREENSHOT count, keys match in any case, and a SCREENSHOT never set stays
 * nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TempDir.h"
#include "files/Configuration.h"

namespace kirav {
namespace {

using namespace std::string_literals;

// One input and the settings it must yield; showCaptureButton is nullopt when no SCREENSHOT line
// took effect.
struct Case {
  const char* name;
  std::string content;
  std::string imagePath;
  std::optional<bool> showCaptureButton;
};

// Traced rules: a line is a comment only when # comes first, blanks around key and value are
// trimmed but tabs are not, so "\t/x/" keeps its tab and "YES\t" hides the button; only the value
// YES, in any case, shows it.
const Case kCases[] = {
    {"empty line", "\n", "", std::nullopt},
    {"comment", "#SCREENSHOT=NO", "", std::nullopt},
    {"blank before the hash is no comment", " #SCREENSHOT=NO", "", std::nullopt},
    {"key in any case, value keeps its case", "image_path = /tmp/Shots/", "/tmp/Shots/",
     std::nullopt},
    {"empty value clears the path", "IMAGE_PATH=/a/\nIMAGE_PATH=", "", std::nullopt},
    {"first equals sign splits", "IMAGE_PATH=/a=b/", "/a=b/", std::nullopt},
    {"no equals sign", "IMAGE_PATH", "", std::nullopt},
    {"blanks inside the value stay", "IMAGE_PATH =  /with blank/  ", "/with blank/", std::nullopt},
    {"tab stays in the path", "IMAGE_PATH=\t/x/", "\t/x/", std::nullopt},
    {"yes in any case", "  screenshot  =  yes  ", "", true},
    {"no", "SCREENSHOT=NO", "", false},
    {"empty value hides", "SCREENSHOT=", "", false},
    {"only YES shows", "SCREENSHOT=Y", "", false},
    {"YES and a tab hides", "SCREENSHOT=YES\t", "", false},
    {"further equals signs belong to the value", "SCREENSHOT=YES=NO", "", false},
    {"empty key", "=YES", "", std::nullopt},
    {"blanks only", "   ", "", std::nullopt},
    {"unknown key", "SCREEN=YES", "", std::nullopt},
    {"later line wins (shown)", "SCREENSHOT=NO\nSCREENSHOT=YES", "", true},
    {"later line wins (hidden)", "SCREENSHOT=YES\nSCREENSHOT=NO", "", false},
    {"CR LF, later path wins", "IMAGE_PATH=/a/\r\nIMAGE_PATH=/b/\r\n", "/b/", std::nullopt},
    {"CR LF comment and empty line", "#x\r\n\r\nSCREENSHOT=YES\r\n", "", true},
    {"LF, last line without line end", "SCREENSHOT=NO\nIMAGE_PATH=/pics/", "/pics/", false},
    {"CR LF, last line without line end", "SCREENSHOT=NO\r\nIMAGE_PATH=/pics/", "/pics/", false},
    {"commented setting stays off", "IMAGE_PATH=/a/\n#IMAGE_PATH=/b/\n", "/a/", std::nullopt},
    {"binary bytes, then a setting", "\0\x01\xfe\xff=\x80\n\0\nSCREENSHOT=NO\n"s, "", false},
};

TEST(ConfigurationTest, LinesAndFiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Configuration parsed = ParseConfiguration(c.content);
    EXPECT_EQ(parsed.imagePath, c.imagePath);
    EXPECT_EQ(parsed.showCaptureButton, c.showCaptureButton);

    // The same through a file on disk: read as bytes, no line-end translation.
    test::TempDir dir;
    // A fresh folder for each case, so no file from an earlier case remains.
    test::WriteFile(dir.path() / "conf.ini", c.content);
    const Configuration read = ReadConfiguration(dir.path() / "conf.ini");
    EXPECT_EQ(read.imagePath, c.imagePath);
    EXPECT_EQ(read.showCaptureButton, c.showCaptureButton);
  }
}

TEST(ConfigurationTest, MissingOrUnreadableFileGivesDefaults) {
  test::TempDir dir;
  // Both a missing file and a folder given in its place yield the defaults instead of an error.
  for (const auto& path : {dir.path() / "conf.ini", dir.path()}) {
    const Configuration read = ReadConfiguration(path);
    EXPECT_EQ(read.imagePath, "");
    EXPECT_FALSE(read.showCaptureButton.has_value());
  }
}

TEST(ConfigurationTest, MegabyteLines) {
  // Each line holds one megabyte of x: a line without a key, a path of that run after "/", and the
  // SCREENSHOT value NO followed by the run, which is not YES and so hides.
  const std::string huge(1 << 20, 'x');
  test::TempDir dir;
  test::WriteFile(dir.path() / "conf.ini",
                  huge + "\r\nIMAGE_PATH=/" + huge + "\r\nSCREENSHOT=NO" + huge + "\r\n");
  const Configuration read = ReadConfiguration(dir.path() / "conf.ini");
  EXPECT_EQ(read.imagePath, "/" + huge);
  EXPECT_EQ(read.showCaptureButton, false);
}

}  // namespace
}  // namespace kirav
