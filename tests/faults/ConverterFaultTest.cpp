// The converter missing, failing or never ending: the capture returns at once, the picture
// is saved, and the button comes back for the next capture.
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

#include "WindowFixture.h"

namespace kirav::test {
namespace {

struct ConverterCase {
  const char* name;
  const char* script;  // nullptr: no converter anywhere
};

// The converter writes down its arguments and its process id, then stays until the test lets
// it go (or a minute has passed).
const char kHanging[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$0.args.new" && mv "$0.args.new" "$0.args"
echo $$ > "$0.pid.new" && mv "$0.pid.new" "$0.pid"
for i in $(seq 600); do [ -e "$0.release" ] && exit 0; sleep 0.1; done
)";
const char kFailing[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$0.args.new" && mv "$0.args.new" "$0.args"
exit 1
)";

void PrintTo(const ConverterCase& c, std::ostream* out) { *out << c.name; }

const ConverterCase kCases[] = {{"Missing", nullptr}, {"Failing", kFailing}, {"Hanging", kHanging}};

// Waits up to ten seconds for a file to appear.
bool WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

class ConverterFaultTest : public WindowFixture,
                           public ::testing::WithParamInterface<ConverterCase> {
 protected:
  ConverterFaultTest() : shots(dir.path() / "shot pictures"), converter(dir.path() / "nconvert") {
    std::filesystem::create_directory(shots);
    WriteFile(dir.path() / "conf.ini", "SCREENSHOT=YES\r\nIMAGE_PATH=" + shots.string() + "/\r\n");
    if (GetParam().script != nullptr) {
      WriteFile(converter, GetParam().script);
      chmod(converter.c_str(), 0755);
    }
    savedPath = qgetenv("PATH");
    if (GetParam().script == nullptr) {
      qputenv("PATH", QByteArray::fromStdString(dir.path().string() + "/no-programs-here"));
    }
  }
  ~ConverterFaultTest() override {
    qputenv("PATH", savedPath);
    WriteFile(converter.string() + ".release", "");
    if (pid) ::kill(*pid, SIGKILL);
  }

  // Clicks "S" and answers every message box that comes up, noting its title and text.
  void ClickCapture() {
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
  std::filesystem::path converter;
  QByteArray savedPath;
  std::optional<pid_t> pid;
  std::vector<QString> boxes;
};

TEST_P(ConverterFaultTest, CaptureNeverWaitsForTheConverter) {
  MainWindow& form = Window();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const std::string bmp =
      shots.string() + "/kirav_" + QDate::currentDate().toString("ddMMyyyy").toStdString() + ".bmp";

  ClickCapture();

  const bool missing = GetParam().script == nullptr;
  if (GetParam().script == kHanging) {
    // Still running once the click has returned: the window did not wait for it.
    ASSERT_TRUE(WaitForFile(converter.string() + ".pid"));
    pid = std::stoi(ReadFile(converter.string() + ".pid"));
    EXPECT_EQ(::kill(*pid, 0), 0);
  }
  EXPECT_EQ(boxes, missing ? std::vector<QString>{"Error: nconvert.exe not found"}
                           : std::vector<QString>{});
  EXPECT_EQ(form.captureStatus()->text().toStdString(),
            missing ? bmp + " saved" : bmp.substr(0, bmp.size() - 4) + ".png converted and saved");
  EXPECT_EQ(ReadFile(bmp).substr(0, 2), "BM");
  if (!missing) {
    ASSERT_TRUE(WaitForFile(converter.string() + ".args"));
    EXPECT_EQ(ReadFile(converter.string() + ".args"),
              "-out\npng\n-colors\n256\n-quiet\n-D\n" + bmp + "\n");
  }
  EXPECT_FALSE(form.captureButton()->isHidden());
  ExpectWorksOn();
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kirav::test
