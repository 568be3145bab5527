// kirav-decode --follow on a pipe and on a growing file, both written by the test, and the
// file follower under truncation, replacement and removal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Frames.h"
#include "TempDir.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"
#include "decoding/FileFollower.h"

namespace kirav {
namespace {

using namespace std::chrono_literals;

// kirav-decode running with pipes on its standard input, output and error.
class Tool {
 public:
  explicit Tool(const std::vector<std::string>& arguments) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      std::vector<char*> argv{const_cast<char*>(KIRAV_DECODE_EXE)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KIRAV_DECODE_EXE, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~Tool() {
    CloseInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  void Write(const std::string& text) {
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // What arrives on standard output until it ends with `ending` (or the wait is over).
  std::string ReadUntil(const std::string& ending, std::chrono::milliseconds wait = 10s) {
    return Read(out_, ending, wait);
  }
  std::string ReadErrorUntil(const std::string& ending) { return Read(err_, ending, 10s); }

  // The exit status, or -signal.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  void Interrupt() { ::kill(pid_, SIGINT); }

 private:
  static std::string Read(int fd, const std::string& ending, std::chrono::milliseconds wait) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!got.ends_with(ending)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

std::string Row(int number, const std::string& frame) {
  RecordTable records;
  DecodeBeaconText(frame, records);
  std::string row;
  AppendCsvRow(row, number, *records.Record(1));
  return row;
}

void Append(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

TEST(KiravDecodeFollow, PrintsEachRowWhenItsLineIsCompleteUntilTheEndOfInput) {
  Tool tool({"--follow"});
  EXPECT_EQ(tool.ReadUntil(CsvHeader()), CsvHeader());
  tool.Write("\xEF\xBB\xBFnoise\n" + test::kMode2Frame);
  // The frame's line is not complete yet: nothing comes.
  EXPECT_EQ(tool.ReadUntil("\n", 300ms), "");
  tool.Write("\r\n");
  EXPECT_EQ(tool.ReadUntil("\n"), Row(1, test::kMode2Frame));
  tool.Write(test::kMode8Frame + "\nchatter\n" + test::kMode4Frame);
  EXPECT_EQ(tool.ReadUntil("\n"), Row(2, test::kMode8Frame));
  // The end of the input completes the last line.
  tool.CloseInput();
  EXPECT_EQ(tool.ReadUntil("\n"), Row(3, test::kMode4Frame));
  EXPECT_EQ(tool.Wait(), 0);
}

TEST(KiravDecodeFollow, FollowsAGrowingFileAndStartsOverWhenItIsCutOrReplaced) {
  test::TempDir dir;
  const auto log = dir.path() / "decoder.log";
  test::WriteFile(log, test::kMode2Frame + "\n");
  Tool tool({"--follow", log.string()});
  EXPECT_EQ(tool.ReadUntil(Row(1, test::kMode2Frame)), CsvHeader() + Row(1, test::kMode2Frame));
  Append(log, test::kMode8Frame + "\n");
  EXPECT_EQ(tool.ReadUntil("\n"), Row(2, test::kMode8Frame));

  test::WriteFile(log, test::kMode4Frame + "\n");  // truncated and written again
  EXPECT_EQ(tool.ReadUntil("\n"), Row(1, test::kMode4Frame));
  EXPECT_NE(tool.ReadErrorUntil("start\n").find("truncated or replaced"), std::string::npos);
  // Truncated and written again longer than before between two polls.
  test::WriteFile(log, test::kMode8Frame + "\n" + test::kMode2Frame + "\n");
  EXPECT_EQ(tool.ReadUntil(Row(2, test::kMode2Frame)),
            Row(1, test::kMode8Frame) + Row(2, test::kMode2Frame));
  EXPECT_NE(tool.ReadErrorUntil("start\n").find("truncated or replaced"), std::string::npos);

  std::filesystem::remove(log);
  EXPECT_NE(tool.ReadErrorUntil("back\n").find("is gone"), std::string::npos);
  test::WriteFile(dir.path() / "new", test::kMode8Frame + "\n");
  std::filesystem::rename(dir.path() / "new", log);
  EXPECT_EQ(tool.ReadUntil("\n"), Row(1, test::kMode8Frame));

  tool.Interrupt();
  EXPECT_EQ(tool.Wait(), -SIGINT);
}

// The tool keeps only the last lines of a long text and the start of an over-long line; the
// rows are still those of the whole text, numbered on, with the satellite times judged as in
// one pass over it.
TEST(KiravDecodeFollow, KeepsMemoryBoundedAndTheRowsWhole) {
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    std::string frame = i % 3 == 0 ? test::kMode4Frame : test::kMode2Frame;
    char time[9];
    // Now and then a time out of step with its neighbours.
    std::snprintf(time, sizeof time, "%08X", i % 97 == 5 ? 10 : 100 + 30 * i);
    frame.replace(13, 8, time);
    text += frame + (i % 11 == 0 ? "\n             ?\n" : "\n") + "chatter\n\n";
    if (i == 4000) text += std::string(3 << 20, 'Z') + "\n";  // longer than a line may be
  }
  test::TempDir dir;
  test::WriteFile(dir.path() / "in", text);
  const std::string tool = KIRAV_DECODE_EXE;
  const auto run = [&](const std::string& arguments) {
    const std::string command = tool + " " + arguments + " < " + (dir.path() / "in").string() +
                                " > " + (dir.path() / "out").string() + " 2> " +
                                (dir.path() / "err").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << arguments;
    return test::ReadFile(dir.path() / "out");
  };
  const std::string whole = run("-");
  EXPECT_EQ(run("--follow"), whole);
  EXPECT_EQ(test::ReadFile(dir.path() / "err"),
            "kirav-decode: a line longer than 1 MB arrived: the rest of it, to its line break, "
            "is left out\n");
}

TEST(KiravDecodeFollow, RefusesWhatItCannotFollow) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"--follow", (dir.path() / "missing").string()}, 1},
      {{"--follow", dir.path().string()}, 1},
      {{"--follow", "a", "b"}, 2},
      {{"--follow", "--split"}, 2},
  };
  for (const Case& c : cases) {
    Tool tool(c.arguments);
    tool.CloseInput();
    EXPECT_EQ(tool.Wait(), c.status) << c.arguments.back();
  }
}

TEST(FileFollower, ReadsWhatArrivesInChunks) {
  test::TempDir dir;
  const auto file = dir.path() / "log";
  test::WriteFile(file, "abc");
  FileFollower follower(file.string());
  using Kind = FollowStep::Kind;
  FollowStep step = follower.Poll(2);
  EXPECT_EQ(step.kind, Kind::kStartedOver);
  EXPECT_EQ(step.text, "ab");
  step = follower.Poll(2);
  EXPECT_EQ(step.kind, Kind::kAppended);
  EXPECT_EQ(step.text, "c");
  EXPECT_EQ(follower.Poll().kind, Kind::kNothing);
  Append(file, std::string("\0\xFF junk", 7));
  EXPECT_EQ(follower.Poll().text, std::string("\0\xFF junk", 7));
  std::filesystem::remove(file);
  EXPECT_EQ(follower.Poll().kind, Kind::kVanished);
  EXPECT_EQ(follower.Poll().kind, Kind::kNothing);  // told once
  test::WriteFile(file, "new");
  step = follower.Poll();
  EXPECT_EQ(step.kind, Kind::kStartedOver);
  EXPECT_EQ(step.text, "new");
}

// A file truncated and written again between two polls is read again from its start, however
// long it is now; what is only appended is not.
TEST(FileFollower, TellsAFileRewrittenBetweenTwoPolls) {
  const std::string longStart(100, 'L');  // longer than the bytes kept of the file's start
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    bool startsOver;
  };
  const Case cases[] = {
      {"appended", "abc\n", "abc\ndef\n", false},
      {"longer, another start", "abc\n", "xyz\nmore\n", true},
      {"as long, another start", "abc\n", "xyz\n", true},
      {"same first line, then another", "# log\nA\n", "# log\nB\nC\n", true},
      {"same long start, another end", longStart + "A\n", longStart + "B\nC\n", true},
      {"long, appended", longStart + "A\n", longStart + "A\nB\n", false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto file = dir.path() / "log";
    test::WriteFile(file, c.before);
    FileFollower follower(file.string());
    EXPECT_EQ(follower.Poll().text, c.before) << c.what;
    test::WriteFile(file, c.after);  // the same file, truncated and written again
    const FollowStep step = follower.Poll();
    using Kind = FollowStep::Kind;
    EXPECT_EQ(step.kind, c.startsOver ? Kind::kStartedOver : Kind::kAppended) << c.what;
    EXPECT_EQ(step.text, c.startsOver ? c.after : c.after.substr(c.before.size())) << c.what;
    EXPECT_EQ(follower.Poll().kind, Kind::kNothing) << c.what;
  }
}

}  // namespace
}  // namespace kirav
