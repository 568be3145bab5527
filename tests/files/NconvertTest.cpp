/*
 * Runs the nconvert converter as a child process over BMP files made in a temporary folder.
 * RunConverter starts it without any display variables and can cap file size, then returns its
 * exit code and standard error. Two builders give the input: a ramp with thousands of colours and
 * a picture with three. The tests expect a successful run to write a palette PNG of the same size
 * and, with -D, delete the BMP. They expect each tested failure to leave the BMP as it was, write
 * no PNG, and print one "nconvert: " line unless -quiet is given.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>

#include "FileFaults.h"
#include "TempDir.h"

namespace kirav {
namespace {

// Turns a path into a QString through path::string(), the narrow native form.
QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A run that does not finish in time comes back as this default: exit code -1 and no error text.
struct ConverterRun {
  int exitCode = -1;
  QString errors;
};

// `diskRoom`: when not 0, no file of the converter may grow past that many bytes; longer
// writes fail as on a full disk.
ConverterRun RunConverter(const QStringList& arguments, rlim_t diskRoom = 0) {
  QProcess process;
  // Zero means no cap. The modifier runs in the child before the converter starts, so the test
  // process keeps its own limits.
  if (diskRoom != 0) {
    // With SIGXFSZ ignored, a write past the soft limit fails with EFBIG ("File too large")
    // instead of killing the converter. Only rlim_cur changes; the hard limit read by getrlimit
    // stays.
    process.setChildProcessModifier([diskRoom] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = diskRoom;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
  }
  // The converter reads and writes pictures without any display.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  process.setProcessEnvironment(environment);
  process.start(NCONVERT_EXE, arguments);
  // Waits at most 30000 ms, so a hung converter shows up as exit code -1.
  if (!process.waitForFinished(30000)) return {};
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// Collects every pixel's QRgb in a set; a 120 x 90 picture means 10800 inserts.
int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

// A smooth ramp of far more than 256 colours.
QImage RichPicture() {
  // Red 2x and green 2y differ for every (x, y), so all 10800 pixels have distinct colours, far
  // above 256.
  QImage image(120, 90, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) % 256));
  }
  return image;
}

// Three flat colours, as a window mostly is.
QImage FlatPicture() {
  // Grey background, a navy row at y = 3 and one white pixel: exactly three colours.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(212, 208, 200));
  for (int x = 0; x < 40; ++x) image.setPixel(x, 3, qRgb(0, 0, 128));
  image.setPixel(5, 20, qRgb(255, 255, 255));
  return image;
}

TEST(NconvertTest, ConvertsToAPaletteImageAndDeletesTheBmp) {
  test::TempDir dir;
  const auto folder = dir.path() / "bmp shots";
  std::filesystem::create_directory(folder);
  // Both pictures use the same names in one folder, so the second PNG overwrites the first.
  for (const QImage& picture : {RichPicture(), FlatPicture()}) {
    const QString bmp = Q(folder / "kirav_28012019.bmp");
    const QString png = Q(folder / "kirav_28012019.png");
    ASSERT_TRUE(picture.save(bmp, "BMP"));

    const ConverterRun run = RunConverter({"-out", "png", "-colors", "256", "-quiet", "-D", bmp});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(QFile::exists(bmp));

    const QImage converted(png, "PNG");
    ASSERT_FALSE(converted.isNull());
    EXPECT_EQ(converted.size(), picture.size());
    EXPECT_EQ(converted.format(), QImage::Format_Indexed8);
    EXPECT_LE(DistinctColours(converted), 256);
    // Only the three-colour picture is compared pixel for pixel; the ramp can only be checked
    // against the 256 bound.
    if (DistinctColours(picture) <= 256) {
      // Few colours come through exactly.
      EXPECT_EQ(converted.convertToFormat(QImage::Format_RGB32), picture);
    }
  }
  // Nothing but the two ends of the conversion is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(NconvertTest, ColourLimitIsKept) {
  test::TempDir dir;
  const QString bmp = Q(dir.path() / "a.bmp");
  ASSERT_TRUE(RichPicture().save(bmp, "BMP"));
  // No -out is given, yet the test reads a.png, so the PNG is expected to be written next to the
  // input.
  EXPECT_EQ(RunConverter({"-colors", "16", bmp}).exitCode, 0);
  EXPECT_TRUE(QFile::exists(bmp));  // kept without -D
  EXPECT_LE(DistinctColours(QImage(Q(dir.path() / "a.png"))), 16);
}

TEST(NconvertTest, FailuresLeaveTheBmpAndSayWhy) {
  struct Case {
    const char* name;
    QStringList options;
    bool garbage;      // the input is no picture
    bool pngIsFolder;  // the output cannot be written
  };
  const Case cases[] = {
      {"unreadable input", {"-out", "png", "-D"}, true, false},
      {"unknown option", {"-out", "png", "-sharpen", "-D"}, false, false},
      {"unknown format", {"-out", "tiff", "-D"}, false, false},
      {"unwritable output", {"-out", "png", "-D"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs with and without -quiet, each time in a fresh folder.
    for (const bool quiet : {false, true}) {
      test::TempDir dir;
      const QString bmp = Q(dir.path() / "x.bmp");
      if (c.garbage) {
        test::WriteFile(dir.path() / "x.bmp", "BM not really a picture");
      } else {
        ASSERT_TRUE(FlatPicture().save(bmp, "BMP"));
      }
      // A folder named x.png keeps the converter from writing its output there.
      if (c.pngIsFolder) std::filesystem::create_directory(dir.path() / "x.png");

      QStringList arguments = c.options;
      if (quiet) arguments << "-quiet";
      const ConverterRun run = RunConverter(arguments << bmp);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_TRUE(QFile::exists(bmp));
      if (quiet) {
        EXPECT_EQ(run.errors, "");
      } else {
        EXPECT_TRUE(run.errors.startsWith("nconvert: ")) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1);
      }
      // A folder named x.png exists anyway, so its absence is checked only in the other cases.
      if (!c.pngIsFolder) {
        EXPECT_FALSE(QFile::exists(Q(dir.path() / "x.png")));
      }
    }
  }
}

TEST(NconvertTest, AFullDiskKeepsTheBmp) {
  for (const QImage& picture : {RichPicture(), FlatPicture()}) {
    test::TempDir dir;
    const QString bmp = Q(dir.path() / "kirav_28012019.bmp");
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    const QByteArray before = test::ReadFile(dir.path() / "kirav_28012019.bmp").c_str();

    // The BMP was saved by the test process, which has no cap; the 100-byte cap hits only the
    // converter's PNG write.
    const ConverterRun run = RunConverter({"-out", "png", "-colors", "256", "-D", bmp}, 100);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "nconvert: cannot write " + Q(dir.path() / "kirav_28012019.png") +
                              ": File too large\n");
    ASSERT_TRUE(QFile::exists(bmp));
    EXPECT_EQ(test::ReadFile(dir.path() / "kirav_28012019.bmp").c_str(), before);
    // Nothing else is left: neither a PNG cut short nor a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(NconvertTest, ABmpCutShortCannotBeReadAndStays) {
  // A whole picture of 40 x 30: rows of 120 bytes after the headers.
  test::TempDir dir;
  ASSERT_TRUE(FlatPicture()
                  .convertToFormat(QImage::Format_RGB888)
                  .save(Q(dir.path() / "whole.bmp"), "BMP"));
  const std::string whole = test::ReadFile(dir.path() / "whole.bmp");
  // The picture has 40 x 30 pixels of 3 bytes in rows of 120 bytes, a multiple of 4, so there is
  // no padding. Subtracting the 3600 pixel bytes leaves the offset where pixel data starts,
  // whatever the header size.
  const std::size_t pixels = whole.size() - 40 * 30 * 3;
  struct Case {
    const char* name;
    std::size_t size;
  };
  // Each size stops short of the whole file: after 15 of 30 rows, after 1 row, one byte short, at
  // the end of the headers, and after the 14-byte file header.
  const Case cases[] = {
      {"half the rows", pixels + 15 * 120},
      {"one row", pixels + 120},
      {"one byte short", whole.size() - 1},
      {"headers only", pixels},
      {"file header only", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bmp = dir.path() / "kirav_28012019.bmp";
    test::WriteFile(bmp, whole.substr(0, c.size));
    const ConverterRun run = RunConverter({"-out", "png", "-colors", "256", "-D", Q(bmp)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.startsWith("nconvert: cannot read " + Q(bmp) + ": "))
        << run.errors.toStdString();
    // Even with -D, the cut file must be left byte for byte as it was written.
    EXPECT_EQ(test::ReadFile(bmp), whole.substr(0, c.size));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "kirav_28012019.png"));
  }
  // The whole file converts.
  EXPECT_EQ(RunConverter({"-D", Q(dir.path() / "whole.bmp")}).exitCode, 0);
  // Converting to RGB888 and back loses nothing for three 8-bit colours, so the result must match
  // FlatPicture exactly.
  EXPECT_EQ(QImage(Q(dir.path() / "whole.png")).convertToFormat(QImage::Format_RGB32),
            FlatPicture());
}

TEST(NconvertTest, AnInputThatIsNoRegularFileIsNotWaitedFor) {
  test::TempDir dir;
  // The input is a named pipe with the name of a shot. The converter is expected to reject it by
  // its file type, with the message below, and return without the test having to step in.
  const test::UnansweredPipe pipe(dir.path() / "kirav_28012019.bmp");
  const ConverterRun run = RunConverter({"-D", Q(pipe.path())});
  EXPECT_FALSE(pipe.NeededRescue());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "nconvert: cannot read " + Q(pipe.path()) +
                            ": It is a named pipe, not a regular file.\n");
  EXPECT_TRUE(std::filesystem::exists(pipe.path()));
}

}  // namespace
}  // namespace kirav
