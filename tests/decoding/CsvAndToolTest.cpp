/*
 * Checks the CSV text made from decoded records and the kirav-decode tool run through the shell.
 * The Csv tests decode a fixed text into a RecordTable and compare RecordsCsv with the expected
 * header and rows built below. RunTool starts the tool with standard input, output and error
 * redirected through files in a fresh temporary folder, then returns the exit code and both texts.
 * The tool tests cover splitting at headers, joining inputs in order, usage and error exits, named
 * pipes, text encodings and the frame count limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "Frames.h"
#include "TempDir.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"

namespace kirav {
namespace {

// One column per channel after Record and Mode, with Doubtful last; a channel whose meaning
// changes with the mode names each meaning, separated by " / ".
const std::string kHeader =
    "Record,Mode,Satellite Time,Switch FSK / Status Byte,Switch QPSK / Long Value,"
    "Switch CAM / Short Value / 1000,Switch CDH,Switch 3.3V,Switch Heater,Switch Force,"
    "Resets FMR,Resets CDH,Resets CW,Resets EPS,Resets SG,Battery Volt,Battery Curr / Gyro X,"
    "Batt Temp 1 / Gyro Y,Batt Temp 2 / Gyro Z,Reg 5V Temp 1,Reg 5V Temp 2,Doubtful\n";
// The Doubtful cell expected for a frame that is a header alone: every channel caption, joined by
// "; ".
const std::string kAllCaptions =
    "Satellite Time; Switch FSK; Switch QPSK; Switch CAM; Switch CDH; Switch 3.3V; "
    "Switch Heater; Switch Force; Resets FMR; Resets CDH; Resets CW; Resets EPS; Resets SG; "
    "Battery Volt; Battery Curr; Batt Temp 1; Batt Temp 2; Reg 5V Temp 1; Reg 5V Temp 2";
// Rows for a mode-2, mode-4 and mode-8 frame and a header-only line; mode 8 fills four channels
// and leaves the rest 0, and the header-only row has mode 0 with every channel doubtful.
const std::string kRows =
    "1,2,74565,1,0,4,0,32,0,128,3,1,0,2,5,8,-100,4,-0.01,25,3.3000000000000003,\n"
    "2,4,74565,1,0,4,0,32,0,128,3,1,0,2,5,8,-1,1,3.3000000000000003,0,0,\n"
    "3,8,74565,165,1024,3.3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
    "4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0," +
    kAllCaptions + "\n";

TEST(Csv, HasTheHeaderAndOneRowPerCountedFrame) {
  RecordTable records;
  // An empty table still gives the header line.
  EXPECT_EQ(RecordsCsv(records), kHeader);
  DecodeBeaconText(
      test::CrLf({test::kMode2Frame, test::kMode4Frame, test::kMode8Frame, "QZ7KTRKIRAV"}),
      records);
  // The header-only line counts as a frame, so four rows follow.
  EXPECT_EQ(RecordsCsv(records), kHeader + kRows);
}

TEST(Csv, WritesTheShortestTextThatReadsBack) {
  EXPECT_EQ(ShortestDouble(74565), "74565");
  // 3300 * 0.001 is not exactly the double nearest 3.3, so reading the text back needs every digit
  // up to the final 3.
  EXPECT_EQ(ShortestDouble(3300 * 0.001), "3.3000000000000003");
  EXPECT_EQ(ShortestDouble(-0.01), "-0.01");
  EXPECT_EQ(ShortestDouble(0), "0");
  EXPECT_EQ(ShortestDouble(4294967295.0), "4294967295");
}

// exitCode is -1 when the process did not exit normally, such as when a signal ended it.
struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the decoder with standard input from `input`, or from the shell redirection
// `stdinFrom` (such as "</tmp" or "<&-") when one is given; and standard output into a file,
// or into the redirection `stdoutTo` (such as ">/dev/full").
ToolRun RunTool(const std::string& arguments, const std::string& input = "",
                const std::string& stdinFrom = "", const std::string& stdoutTo = "") {
  test::TempDir dir;
  test::WriteFile(dir.path() / "in", input);
  // When stdoutTo sends output elsewhere, this empty file is what comes back as out.
  test::WriteFile(dir.path() / "out", "");
  const std::string command = std::string(KIRAV_DECODE_EXE) + " " + arguments + " " +
                              (stdinFrom.empty() ? "<" + (dir.path() / "in").string() : stdinFrom) +
                              " " +
                              (stdoutTo.empty() ? ">" + (dir.path() / "out").string() : stdoutTo) +
                              " 2>" + (dir.path() / "err").string();
  // std::system returns a wait status, which WIFEXITED and WEXITSTATUS take apart.
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(dir.path() / "out"),
          test::ReadFile(dir.path() / "err")};
}

TEST(KiravDecode, SplitBreaksLinesAtHeadersBeforeDecoding) {
  // The whole text is one line and the second header is misspelled, so without --split the line
  // opens with "VVV" and no frame is found.
  const std::string onePass =
      "VVV DE QB8XR " + test::kMode2Frame + " QZ7KTRKIRTV" + test::kMode4Frame.substr(11) + " K";
  EXPECT_EQ(RunTool("", onePass).out, kHeader);
  EXPECT_EQ(RunTool("--split", onePass).out, kHeader + kRows.substr(0, kRows.find("3,8")));
  // With --text the split lines are printed, the misspelled header coming out mended.
  ToolRun run = RunTool("--split --text", onePass);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "VVV DE QB8XR\n" + test::kMode2Frame + "\n" + test::kMode4Frame + "\nK");
  run = RunTool("--text", onePass);
  // --text without --split is a usage error: exit 2 and no output.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
}

// A frame whose mode was misread stays whole (and marked); a character added right after
// the header is mended.
TEST(KiravDecode, SplitKeepsAMisreadFrameWholeAndMendsAnAddedCharacter) {
  const std::string misread = "QZ7KTRKIRAV04200012382E503010002051F31FEAC1086100E6400620C";
  const std::string glued = "QZ7KTRKIRAV0200012345A503010002051F40FF9C0FA0FFF661A80CE4";
  // An extra character right after the header; the split output drops it and gives back glued.
  const std::string added = "QZ7KTRKIRAVX" + glued.substr(11);
  const ToolRun run = RunTool("--split --text", misread + " VVV " + added + " K");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, misread + "\nVVV\n" + glued + "\nK");
}

TEST(KiravDecode, PrintsCsvOfFilesAndStandardInputJoinedInOrder) {
  test::TempDir dir;
  // A Linux file (LF only) without a final line break, then one with CR LF.
  test::WriteFile(dir.path() / "a.txt", "noise\n" + test::kMode2Frame + "\n" + test::kMode4Frame);
  test::WriteFile(dir.path() / "b.txt", test::kMode8Frame + "\r\nQZ7KTRKIRAV\r\n");
  const std::string a = (dir.path() / "a.txt").string();
  const std::string b = (dir.path() / "b.txt").string();

  // a.txt ends without a line break, yet its last frame and b.txt's first stay two frames, as all
  // four rows show.
  ToolRun run = RunTool(a + " " + b);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kHeader + kRows);
  EXPECT_EQ(run.err, "");

  // "-" reads standard input at that place among the files.
  run = RunTool(a + " -", test::kMode8Frame + "\nQZ7KTRKIRAV");
  EXPECT_EQ(run.out, kHeader + kRows);

  run = RunTool("", "no frames here\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kHeader);
}

TEST(KiravDecode, ReportsUsageAndErrors) {
  ToolRun run = RunTool("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Usage: kirav-decode"), std::string::npos);

  // An unknown option exits 2 and puts the usage text on standard error, not standard output.
  run = RunTool("--frobnicate");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Usage: kirav-decode"), std::string::npos);

  test::TempDir dir;
  test::WriteFile(dir.path() / "ok.txt", test::kMode2Frame);
  const std::string missing = (dir.path() / "missing.txt").string();
  // A missing second file fails the whole run: nothing is printed even for the readable first
  // file.
  run = RunTool((dir.path() / "ok.txt").string() + " " + missing);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kirav-decode: " + missing + ": No such file or directory\n");

  run = RunTool(dir.path().string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kirav-decode: " + dir.path().string() + ": Is a directory\n");
}

TEST(KiravDecode, EveryReadOrWriteErrorEndsWithAMessageAndExitOne) {
  struct Case {
    const char* name;
    std::string arguments, stdinFrom, stdoutTo;
    std::string err;
  };
  const std::string full = "kirav-decode: cannot write the output: No space left on device\n";
  // Every case gives a frame on standard input, so an empty out shows that each failure stopped
  // the output.
  const Case cases[] = {
      {"standard input is a folder", "", "</tmp", "",
       "kirav-decode: standard input: Is a directory\n"},
      {"standard input is closed", "", "<&-", "",
       "kirav-decode: standard input: Bad file descriptor\n"},
      {"a file past the size bound", "/dev/zero", "", "",
       "kirav-decode: /dev/zero: the input is larger than 256 MB in all, the most that is "
       "read\n"},
      {"output into a full disk", "", "", ">/dev/full", full},
      {"help into a full disk", "--help", "", ">/dev/full", full},
      {"version into a full disk", "--version", "", ">/dev/full", full},
      {"output closed", "", "", ">&-",
       "kirav-decode: cannot write the output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.arguments, test::kMode2Frame, c.stdinFrom, c.stdoutTo);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST(KiravDecode, ReadsPipesAsCatDoes) {
  // A named pipe given as a file: the decoder waits for its writer, as for `<(decoder ...)`.
  test::TempDir dir;
  const std::string pipe = (dir.path() / "live").string();
  const std::string out = (dir.path() / "out").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The writer runs in the background; the tool's status is saved before wait so the exit code is
  // the tool's, not the writer's.
  const std::string command = "printf '%s\\n' " + test::kMode8Frame + " >" + pipe + " & " +
                              KIRAV_DECODE_EXE + " " + pipe + " >" + out + "; status=$?; wait; " +
                              "exit $status";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test::ReadFile(out),
            kHeader + "1,8,74565,165,1024,3.3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n");
}

TEST(KiravDecode, ReadsEveryEncodingAlike) {
  // The encoding files are expected to hold the first three frames, so the header-only row is cut
  // off.
  const std::string expected = kHeader + kRows.substr(0, kRows.rfind("4,0"));
  for (const char* name :
       {"utf8.txt", "utf8-bom.txt", "utf16le-bom.txt", "utf16be-bom.txt", "latin1.txt"}) {
    SCOPED_TRACE(name);
    const ToolRun fromFile = RunTool(std::string(KIRAV_TEST_DATA) + "/encodings/" + name);
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_EQ(fromFile.out, expected);
    EXPECT_EQ(fromFile.err, "");
    // Standard input follows the same rule.
    EXPECT_EQ(RunTool("", test::ReadTestData(std::string("encodings/") + name)).out, expected);
  }
}

TEST(KiravDecode, SaysHowManyFramesPastTheLimitItCouldNotKeep) {
  std::string text;
  // 32770 frames against a limit of 32767 leaves 3 unkept, and the output has the header plus
  // 32767 rows.
  for (int i = 0; i < 32770; ++i) text += test::kMode8Frame + "\n";
  const ToolRun run = RunTool("", text);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 32767);
  EXPECT_EQ(run.err, "kirav-decode: 3 frames past frame 32767 were not kept\n");
}

}  // namespace
}  // namespace kirav
