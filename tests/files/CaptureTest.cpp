#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "FakeConverter.h"
#include "FileFaults.h"
#include "TempDir.h"
#include "files/WindowCapture.h"

namespace kirav {
namespace {

// The fixed capture day; every expected file name below carries it as 28012019, that is day, month
// and year.
const QDate kDay(2019, 1, 28);
// The pure red from the button's style sheet, counted in the saved picture to prove that the
// button was hidden.
const QColor kButtonRed(255, 0, 0);

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Polls until `done` holds or about ten seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
  // Returns false once more than 10000 ms have passed without done holding; each failed check is
  // followed by a 20 ms qWait, which keeps processing events so file and process changes can
  // arrive.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10000) return false;
    QTest::qWait(20);
  }
  return true;
}

// What the main window hands to the capture: an inner area of 669 x 574 with the button "S",
// the status line beside it and the hidden capture surface over all of it.
struct StandIn {
  // Declared first, so it is built before the members that take &inner as their parent; through Qt
  // parenting it deletes them when it goes.
  QWidget inner;
  QPushButton* button = new QPushButton("S", &inner);
  QLineEdit* status = new QLineEdit(&inner);
  CaptureSurface* surface = new CaptureSurface(&inner);

  StandIn() {
    inner.resize(669, 574);
    QPalette background = inner.palette();
    background.setColor(QPalette::Window, Qt::white);
    inner.setPalette(background);
    inner.setAutoFillBackground(true);
    // Button and status line share the strip y 540 to 565; the red count in the first test scans
    // exactly the button's 25 x 25 square, x 8 to 33.
    button->setGeometry(8, 540, 25, 25);
    button->setStyleSheet("background: red; border: none;");
    status->setGeometry(40, 540, 400, 25);
    // The surface is set up and placed over the whole inner rect before show, as the main window
    // hands it over.
    surface->SetUp();
    surface->PlaceOver(inner.rect());
    inner.show();
  }

  // The fields are given in the order CaptureContext takes them, with the status setter writing
  // into the line edit and kDay as the day.
  CaptureContext Context(const QString& imagePath, const QString& programFolder) {
    return {&inner,  button,    [this](const QString& text) { status->setText(text); },
            surface, imagePath, programFolder,
            kDay};
  }
};

// Sets PATH for one test and puts it back afterwards.
class ScopedPath {
 public:
  // Saves the old PATH before replacing it; the destructor writes it back, so later tests get the
  // usual search path even after a failed assertion.
  explicit ScopedPath(const QByteArray& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path); }
  ~ScopedPath() { qputenv("PATH", saved_); }

 private:
  QByteArray saved_;
};

// Answers every modal box that opens while it lives, writing down what the box showed.
class BoxWatcher {
 public:
  // What the box showed, plus whether the capture button was hidden while the box was up.
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon;
    bool buttonHidden;
  };

  explicit BoxWatcher(QWidget* button) {
    // Every 20 ms it looks at the active modal widget; only a QMessageBox is answered, by clicking
    // Ok if the box has one and by reject otherwise, and seen_ keeps the last box found.
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen_ = Seen{box->windowTitle(), box->text(), box->icon(), button->isHidden()};
      box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                              : box->reject();
    });
    timer_.start(20);
  }

  // Empty when no message box appeared while the watcher lived.
  const std::optional<Seen>& seen() const { return seen_; }

 private:
  QTimer timer_;
  std::optional<Seen> seen_;
};

TEST(CaptureTest, SavesTheInnerAreaAndStartsTheConverterBesideTheProgram) {
  test::TempDir programFolder, pictures;
  const test::FakeConverter converter(programFolder.path());
  // A folder named "bmp shots": only the extension may change in the converted name.
  const auto folder = pictures.path() / "bmp shots";
  std::filesystem::create_directory(folder);
  const QString imagePath = Q(folder) + "/";
  const QString bmp = imagePath + "kirav_28012019.bmp";

  StandIn window;
  // Earlier status text must be replaced, not added to.
  window.status->setText("earlier");
  CaptureWindow(window.Context(imagePath, Q(programFolder.path())));

  // Loaded with BMP named as the format, so the file must really be a BMP.
  const QImage saved(bmp, "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(669, 574));
  // The button is hidden before the copy, so its red is not in the picture.
  int redPixels = 0;
  for (int y = 540; y < 565; ++y) {
    for (int x = 8; x < 33; ++x) redPixels += saved.pixelColor(x, y) == kButtonRed ? 1 : 0;
  }
  EXPECT_EQ(redPixels, 0);
  // A point clear of the button and the status line must show the area's white background.
  EXPECT_EQ(saved.pixelColor(600, 20), QColor(Qt::white));
  // The status already names the .png while the converter is only started; the wait below checks
  // that it ran.
  EXPECT_EQ(window.status->text(), imagePath + "kirav_28012019.png converted and saved");
  // The button is visible again once the capture returns.
  EXPECT_TRUE(window.button->isVisibleTo(&window.inner));

  ASSERT_TRUE(converter.WaitUntilStarted());
  // One argument per line: png output, 256 colours, quiet, -D and the BMP path as given.
  EXPECT_EQ(converter.Arguments(),
            "-out\npng\n-colors\n256\n-quiet\n-D\n" + bmp.toStdString() + "\n");
}

// An empty image path gives bare file names, resolved against the current folder, both in the
// status line and in the converter's argument.
TEST(CaptureTest, EmptyImagePathWritesIntoTheCurrentFolder) {
  test::TempDir programFolder, current;
  const test::FakeConverter converter(programFolder.path());
  const QString before = QDir::currentPath();
  QDir::setCurrent(Q(current.path()));

  StandIn window;
  CaptureWindow(window.Context("", Q(programFolder.path())));
  // Restored right after the capture, before any assertion can end the test early.
  QDir::setCurrent(before);

  EXPECT_TRUE(std::filesystem::exists(current.path() / "kirav_28012019.bmp"));
  EXPECT_EQ(window.status->text(), "kirav_28012019.png converted and saved");
  ASSERT_TRUE(converter.WaitUntilStarted());
  EXPECT_EQ(converter.Arguments(), "-out\npng\n-colors\n256\n-quiet\n-D\nkirav_28012019.bmp\n");
}

TEST(CaptureTest, NoConverterAnywhereShowsTheBoxAndKeepsTheBmp) {
  test::TempDir programFolder, emptyPath, pictures;
  // A file of that name that cannot run does not count.
  test::WriteFile(programFolder.path() / "nconvert", "not a program");
  // PATH holds only an empty folder, so no converter can be found on the search path either.
  ScopedPath path(QByteArray::fromStdString(emptyPath.path().string()));
  const QString bmp = Q(pictures.path()) + "/kirav_28012019.bmp";

  StandIn window;
  // Created before the capture, so its timer is already running when the box opens.
  BoxWatcher watcher(window.button);
  CaptureWindow(window.Context(Q(pictures.path()) + "/", Q(programFolder.path())));

  ASSERT_TRUE(watcher.seen().has_value());
  EXPECT_EQ(watcher.seen()->title, "Error");
  EXPECT_EQ(watcher.seen()->text, "nconvert.exe not found");
  EXPECT_EQ(watcher.seen()->icon, QMessageBox::Information);
  // The button was hidden while the box showed and is visible again after it.
  EXPECT_TRUE(watcher.seen()->buttonHidden);
  EXPECT_FALSE(window.button->isHidden());
  // Without a converter the BMP stays, and the status names it with "saved" only.
  EXPECT_EQ(window.status->text(), bmp + " saved");
  EXPECT_TRUE(QFile::exists(bmp));
}

TEST(CaptureTest, UnwritableBmpEndsWithoutConverterOrBox) {
  test::TempDir programFolder, pictures;
  const test::FakeConverter converter(programFolder.path());
  // The missing subfolder makes the BMP write fail, and the status carries the system's reason
  // text.
  const QString imagePath = Q(pictures.path()) + "/missing/";

  StandIn window;
  BoxWatcher watcher(window.button);
  CaptureWindow(window.Context(imagePath, Q(programFolder.path())));

  EXPECT_EQ(window.status->text(),
            imagePath + "kirav_28012019.bmp not saved: No such file or directory");
  EXPECT_FALSE(window.button->isHidden());
  EXPECT_FALSE(watcher.seen().has_value());
  // A short wait gives a converter that was wrongly started time to show up before Started is
  // checked.
  QTest::qWait(300);
  EXPECT_FALSE(converter.Started());
}

// A picture that could not be saved whole is reported as not saved, and no converter is
// started on it (it would delete the picture).
TEST(CaptureTest, APictureNotSavedWholeIsSaidSoAndNotConverted) {
  struct Case {
    const char* name;
    void (*prepare)(const std::filesystem::path& bmp);
    qint64 diskRoom;  // bytes a file may hold; 0: no limit
    const char* reason;
  };
  // In the first case a file may hold 4096 bytes, far less than a 669 x 574 picture needs, so the
  // write stops part way.
  const Case cases[] = {
      {"full disk", nullptr, 4096, "File too large"},
      {"read-only picture of the day",
       [](const std::filesystem::path& bmp) {
         test::WriteFile(bmp, "kept");
         std::filesystem::permissions(bmp, std::filesystem::perms::owner_read);
       },
       0, "The file is read-only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir programFolder, pictures;
    const test::FakeConverter converter(programFolder.path());
    const auto bmp = pictures.path() / "kirav_28012019.bmp";
    if (c.prepare != nullptr) c.prepare(bmp);
    const QString imagePath = Q(pictures.path()) + "/";

    StandIn window;
    {
      // The limit lives only inside this block, so the checks below and the next case run without
      // it.
      std::optional<test::FullDisk> full;
      if (c.diskRoom > 0) full.emplace(c.diskRoom);
      CaptureWindow(window.Context(imagePath, Q(programFolder.path())));
    }
    EXPECT_EQ(window.status->text(), Q(bmp) + " not saved: " + c.reason);
    EXPECT_FALSE(window.button->isHidden());
    // The picture exists afterwards only in the read-only case, and then it is the prepared file,
    // unchanged.
    EXPECT_EQ(std::filesystem::exists(bmp), c.prepare != nullptr);
    if (c.prepare != nullptr) {
      EXPECT_EQ(test::ReadFile(bmp), "kept");
    }
    // Nothing else in the folder: no temporary left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures.path()), {}),
              c.prepare != nullptr ? 1 : 0);
    QTest::qWait(300);
    EXPECT_FALSE(converter.Started());
  }
}

// A link named like the day's picture must be replaced by a real BMP, and the file the link points
// to must stay untouched.
TEST(CaptureTest, NeverWritesThroughASymbolicLink) {
  test::TempDir programFolder, pictures, elsewhere;
  const test::FakeConverter converter(programFolder.path());
  const auto target = elsewhere.path() / "precious.txt";
  test::WriteFile(target, "precious");
  const auto bmp = pictures.path() / "kirav_28012019.bmp";
  std::filesystem::create_symlink(target, bmp);

  StandIn window;
  CaptureWindow(window.Context(Q(pictures.path()) + "/", Q(programFolder.path())));

  EXPECT_EQ(test::ReadFile(target), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(bmp));
  EXPECT_FALSE(QImage(Q(bmp), "BMP").isNull());
  EXPECT_EQ(window.status->text(), Q(pictures.path()) + "/kirav_28012019.png converted and saved");
  EXPECT_TRUE(converter.WaitUntilStarted());
}

// Uses the converter beside NCONVERT_EXE; the blank in the folder name must not split the path it
// is given.
TEST(CaptureTest, RealConverterLeavesAPngInAFolderWithABlank) {
  test::TempDir pictures;
  const auto folder = pictures.path() / "window shots";
  std::filesystem::create_directory(folder);
  const QString imagePath = Q(folder) + "/";
  const QString converterFolder = QFileInfo(NCONVERT_EXE).absolutePath();

  StandIn window;
  CaptureWindow(window.Context(imagePath, converterFolder));
  EXPECT_EQ(window.status->text(), imagePath + "kirav_28012019.png converted and saved");

  const QString png = imagePath + "kirav_28012019.png";
  // The BMP's disappearance, which WaitFor allows up to ten seconds, is the sign that the
  // converter is done and the PNG is written.
  ASSERT_TRUE(WaitFor([&] { return !QFile::exists(imagePath + "kirav_28012019.bmp"); }));
  const QImage converted(png, "PNG");
  EXPECT_EQ(converted.size(), QSize(669, 574));
}

}  // namespace
}  // namespace kirav
