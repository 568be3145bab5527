// The conf.ini reader over any text. Besides not crashing, it must hold to the file's rules
// whatever else the file holds:
//  - LF and CR LF line ends give the same settings;
//  - a file whose lines are all comments, or that holds no "=", sets nothing;
//  - a setting line added at the end wins, its key matched without regard to case, the
//    image path kept as written and trimmed of blanks, and it leaves the other key alone.
#include "files/Configuration.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

namespace {

using kirav::Configuration;
using kirav::ParseConfiguration;

bool Same(const Configuration& a, const Configuration& b) {
  return a.imagePath == b.imagePath && a.showCaptureButton == b.showCaptureButton;
}

bool IsDefault(const Configuration& c) { return c.imagePath.empty() && !c.showCaptureButton; }

std::string WithoutCr(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

std::string Replace(std::string_view text, char from, std::string_view to) {
  std::string out;
  for (char c : text) {
    if (c == from)
      out += to;
    else
      out += c;
  }
  return out;
}

// Every line behind a "#".
std::string Commented(std::string_view lfText) { return "#" + Replace(lfText, '\n', "\n#"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const Configuration fromRaw = ParseConfiguration(raw);

  const std::string lf = WithoutCr(raw);
  const Configuration settings = ParseConfiguration(lf);
  FUZZ_CHECK(Same(ParseConfiguration(Replace(lf, '\n', "\r\n")), settings));
  if (lf.find('=') == std::string::npos) FUZZ_CHECK(IsDefault(settings));
  FUZZ_CHECK(IsDefault(ParseConfiguration(Commented(lf))));

  // A last line ends where the text ends, so the text read before the added line is the
  // same whether or not a line follows it.
  if (!raw.empty() && raw.back() == '\r') return 0;
  const std::string base(raw);
  static constexpr struct {
    std::string_view line;
    std::string_view imagePath;  // empty: left as it was
    int show;                    // -1: left as it was; 0 hidden; 1 shown
  } kLast[] = {
      {"IMAGE_PATH=/home/op/Shots/", "/home/op/Shots/", -1},
      {"  image_Path =  /tmp/Sat Pics/  ", "/tmp/Sat Pics/", -1},
      {"Image_Path=/a=b/C", "/a=b/C", -1},
      {"screenshot = yes", "", 1},
      {"SCREENSHOT=NO", "", 0},
      {"ScreenShot=", "", 0},
  };
  for (const auto& last : kLast) {
    for (std::string_view end : {"\n", "\r\n"}) {
      const Configuration c = ParseConfiguration(base + std::string(end) + std::string(last.line));
      if (last.imagePath.empty()) {
        FUZZ_CHECK(c.imagePath == fromRaw.imagePath);
      } else {
        FUZZ_CHECK(c.imagePath == last.imagePath);
      }
      if (last.show < 0) {
        FUZZ_CHECK(c.showCaptureButton == fromRaw.showCaptureButton);
      } else {
        FUZZ_CHECK(c.showCaptureButton == (last.show == 1));
      }
    }
  }
  return 0;
}
