// The converter missing, failing or never ending: the capture returns at once, the picture
// is saved, and the button comes back for the next capture.
#include <signal.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "FakeConverter.h"
#include "WindowFixture.h"

namespace kirav::test {
namespace {

// No ending means no converter is installed and PATH points at a directory that does not exist.
struct ConverterCase {
  const char* name;
  std::optional<FakeConverter::Ending> ending;  // none: no converter anywhere
};

void PrintTo(const ConverterCase& c, std::ostream* out) { *out << c.name; }

const ConverterCase kCases[] = {{"Missing", std::nullopt},
                                {"Failing", FakeConverter::Ending::kFails},
                                {"Hanging", FakeConverter::Ending::kHangs}};

class ConverterFaultTest : public WindowFixture,
                           public ::testing::WithParamInterface<ConverterCase> {
 protected:
  // The shots directory has a blank in its name. conf.ini turns capture on and points images at
  // it, with a trailing slash. PATH is saved before any change so the destructor can restore it.
  ConverterFaultTest() : shots(dir.path() / "shot pictures") {
    std::filesystem::create_directory(shots);
    WriteFile(dir.path() / "conf.ini", "SCREENSHOT=YES\r\nIMAGE_PATH=" + shots.string() + "/\r\n");
    if (GetParam().ending) converter.emplace(dir.path(), *GetParam().ending);
    savedPath = qgetenv("PATH");
    if (!GetParam().ending) {
      qputenv("PATH", QByteArray::fromStdString(dir.path().string() + "/no-programs-here"));
    }
  }
  ~ConverterFaultTest() override { qputenv("PATH", savedPath); }

  // Clicks "S" and answers every message box that comes up, noting its title and text.
  void ClickCapture() {
    // Polls every 10 ms during the click, accepting any modal message box, so that a box cannot
    // keep mouseClick from returning; each box's title and text are recorded.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->windowTitle() + ": " + box->text());
        box->accept();
      }
    });
    answer.start(10);
    QTest::mouseClick(Window().captureButton(), Qt::LeftButton);
  }

  std::filesystem::path shots;
  std::optional<FakeConverter> converter;
  QByteArray savedPath;
  std::vector<QString> boxes;
};

TEST_P(ConverterFaultTest, CaptureNeverWaitsForTheConverter) {
  MainWindow& form = Window();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Expected picture path: kirav_, then the day, month and four-digit year as ddMMyyyy, then .bmp.
  const std::string bmp =
      shots.string() + "/kirav_" + QDate::currentDate().toString("ddMMyyyy").toStdString() + ".bmp";

  ClickCapture();

  const bool missing = !converter;
  // kill with signal 0 only tests that the process exists; a 0 result proves the converter is
  // still running after the click returned.
  if (GetParam().ending == FakeConverter::Ending::kHangs) {
    // Still running once the click has returned: the window did not wait for it.
    const std::optional<pid_t> pid = converter->WaitForProcessId();
    ASSERT_TRUE(pid);
    EXPECT_EQ(::kill(*pid, 0), 0);
  }
  // Only a missing converter raises a box; a failing or hanging one raises none.
  EXPECT_EQ(boxes, missing ? std::vector<QString>{"Error: nconvert.exe not found"}
                           : std::vector<QString>{});
  // When a converter was started, the status names the .png path, formed by dropping the last four
  // characters (.bmp) and appending .png.
  EXPECT_EQ(form.statusLine()->text().toStdString(),
            missing ? bmp + " saved" : bmp.substr(0, bmp.size() - 4) + ".png converted and saved");
  // BM is the signature of a BMP file, so the picture was saved whatever the converter did.
  EXPECT_EQ(ReadFile(bmp).substr(0, 2), "BM");
  if (!missing) {
    // Arguments are recorded one per line: -out png -colors 256 -quiet -D and then the bmp path.
    ASSERT_TRUE(converter->WaitUntilStarted());
    EXPECT_EQ(converter->Arguments(),
              "-out\npng\n-colors\n256\n-quiet\n-D\n" + bmp + "\n");
  }
  EXPECT_FALSE(form.captureButton()->isHidden());
  ExpectWorksOn();
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kirav::test
