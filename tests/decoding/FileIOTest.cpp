// Reading and replacing files: read errors and size bounds told, files that are no regular
// files never waited for, replaced files keeping their protections, and one text rule for
// the bytes of every file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "TempDir.h"
#include "decoding/AtomicFile.h"
#include "decoding/FileIO.h"
#include "decoding/TextBytes.h"

namespace kirav {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A reader that hands out `data` in pieces of at most `piece` bytes and then fails with
// `error` (0: ends normally); before the first piece it is interrupted once.
ReadChunk Scripted(const std::string& data, std::size_t piece, int error) {
  // The lambda is mutable because it keeps state between calls: at is the offset of the next byte
  // to hand out, and interrupted records that the single EINTR failure was given. Every case
  // expects outcome.error to equal its own error, 0 for the clean ones, so ReadToEnd must retry
  // after that EINTR.
  return [data, piece, error, at = std::size_t{0}, interrupted = false](
             char* buffer, std::size_t size) mutable -> long {
    if (!interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    // Once all data is handed out, a zero error gives 0 for end of file; otherwise errno is set
    // and -1 is returned, on this call and every later one.
    if (at == data.size()) {
      if (error == 0) return 0;
      errno = error;
      return -1;
    }
    // A call hands out no more than the piece, the caller's buffer or what is left. With 50,000
    // bytes and pieces of 20,000, the calls give 20,000, 20,000 and 10,000, then reach the end.
    const std::size_t count = std::min({piece, size, data.size() - at});
    data.copy(buffer, count, at);
    at += count;
    return static_cast<long>(count);
  };
}

TEST(ReadToEnd, TellsErrorsAndTheBound) {
  const std::string data(50'000, 'x');
  struct Case {
    const char* name;
    int error;          // of the read after the data
    std::size_t limit;  // bytes at most
    ReadOutcome::End end;
    std::size_t kept;  // bytes in the output afterwards
  };
  // The limit and the kept count both leave out the five prefix bytes, and 5 is added to each, so
  // the bound covers all of out. Traced on far past the limit: the bound is 1005 and out ends at
  // 1006 bytes, one past it, which is 5 plus the 1001 kept. The error cases keep all 50,000 bytes
  // read before the failure.
  const Case cases[] = {
      {"read to the end", 0, 1'000'000, ReadOutcome::End::kComplete, 50'000},
      {"exactly the limit", 0, 50'000, ReadOutcome::End::kComplete, 50'000},
      {"one byte past the limit", 0, 49'999, ReadOutcome::End::kTooLarge, 50'000},
      {"far past the limit", 0, 1000, ReadOutcome::End::kTooLarge, 1001},
      {"input/output error after the data", EIO, 1'000'000, ReadOutcome::End::kFailed, 50'000},
      {"a folder", EISDIR, 1'000'000, ReadOutcome::End::kFailed, 50'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept:";
    const ReadOutcome outcome = ReadToEnd(Scripted(data, 20'000, c.error), c.limit + 5, out);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(out.size(), c.kept + 5);
    EXPECT_EQ(out.substr(0, 5), "kept:");
  }
}

TEST(ReadRegularFile, RefusesAnythingElseAtOnceAndSaysWhy) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "frames.txt", "QZ7");
  test::WriteFile(dir.path() / "big.txt", std::string(1001, 'x'));
  // The link is followed to an endless device, which is refused for its type.
  fs::create_symlink("/dev/zero", dir.path() / "zero-link");
  fs::create_symlink(dir.path() / "frames.txt", dir.path() / "frames-link");
  // No writer ever opens this pipe, so a reader that opened it and waited for one would hang. The
  // check after the loop confirms that the helper never had to step in.
  const test::UnansweredPipe pipe(dir.path() / "pipe");

  struct Case {
    fs::path path;
    bool ok;
    std::string bytesOrReason;
    bool missing;
  };
  // A link to a regular file is followed and read. Only the missing path sets missing, and it
  // reports the system's message. big.txt fails by one byte over the 1000 allowed.
  const Case cases[] = {
      {dir.path() / "frames.txt", true, "QZ7", false},
      {dir.path() / "frames-link", true, "QZ7", false},
      {pipe.path(), false, "It is a named pipe, not a regular file.", false},
      {dir.path() / "zero-link", false, "It is a device, not a regular file.", false},
      {"/dev/null", false, "It is a device, not a regular file.", false},
      {dir.path(), false, "It is a folder, not a file.", false},
      {dir.path() / "big.txt", false, "The file is larger than 1000 bytes.", false},
      {dir.path() / "missing.txt", false, "No such file or directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileContent content = ReadRegularFile(c.path, 1000);
    EXPECT_EQ(content.ok, c.ok);
    // A successful read is judged by its bytes, a refused one by its reason.
    EXPECT_EQ(c.ok ? content.bytes : content.reason, c.bytesOrReason);
    EXPECT_EQ(content.missing, c.missing);
  }
  EXPECT_FALSE(pipe.NeededRescue());
  // 16 << 20 is 16,777,216 bytes and is told in megabytes, while the 1000-byte bound above is told
  // in bytes.
  EXPECT_EQ(TooLargeReason(16 << 20), "The file is larger than 16 MB.");
}

TEST(TextFromFileBytes, OneRuleForEveryEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // A byte-order mark chooses UTF-16 and is dropped. Without one, bytes that are not valid UTF-8
  // are read as Latin-1, one character per byte, so E4 becomes C3 A4. A lone surrogate and an odd
  // trailing byte each become EF BF BD. ED A0 80, an encoded surrogate, fails as UTF-8 and is read
  // as three Latin-1 characters.
  const Case cases[] = {
      {"plain ASCII", "QZ7 x", "QZ7 x"},
      {"UTF-8 stays", "K\xC3\xA4rlek", "K\xC3\xA4rlek"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBFQZ7", "QZ7"},
      {"only the first mark dropped", "\xEF\xBB\xBF\xEF\xBB\xBFQ", "\xEF\xBB\xBFQ"},
      {"mark alone", "\xEF\xBB\xBF", ""},
      {"UTF-16 little-endian", "\xFF\xFEQ\0Z\0\xE4\0"s, "QZ\xC3\xA4"},
      {"UTF-16 big-endian", "\xFE\xFF\0Q\0Z\0\xE4"s, "QZ\xC3\xA4"},
      {"UTF-16 surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"UTF-16 lone surrogate and odd byte", "\xFF\xFE\x3D\xD8Q\0!"s, "\xEF\xBF\xBDQ\xEF\xBF\xBD"},
      {"UTF-16 mark alone", "\xFF\xFE", ""},
      {"Latin-1 when not UTF-8", "K\xE4rlek", "K\xC3\xA4rlek"},
      {"Latin-1 after a UTF-8 mark", "\xEF\xBB\xBF\xE4", "\xC3\xA4"},
      {"surrogate in UTF-8 is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"NUL stays", "Q\0Z"s, "Q\0Z"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextFromFileBytes(c.bytes), c.text);
    EXPECT_TRUE(IsValidUtf8(TextFromFileBytes(c.bytes)));
  }
}

// The permission bits of a file.
mode_t Bits(const fs::path& path) {
  // lstat reports on a link itself, not its target. Masking with 07777 keeps the permission,
  // set-id and sticky bits and drops the file type.
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// Every name in the folder but the ones given, so that a temporary left behind shows.
std::vector<std::string> Others(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST(WriteFileAtomically, KeepsThePermissionBitsOfTheFileItReplaces) {
  test::TempDir dir;
  const fs::path file = dir.path() / "log.txt";
  // chmod runs after each rewrite, so every round starts from exactly these bits, whatever the
  // previous replacement left.
  for (const mode_t bits : {0600, 0640, 0664, 0755}) {
    test::WriteFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), bits), 0);
    ASSERT_TRUE(WriteFileAtomically(file, {"new"}));
    EXPECT_EQ(test::ReadFile(file), "new");
    EXPECT_EQ(Bits(file), bits);
  }
}

TEST(WriteFileAtomically, RefusesWhatItMustNotReplace) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& target);
    std::string reason;
  };
  // Each case builds its target in a fresh folder. The hard-link case leaves a second name,
  // other-name, which the leftover check below expects.
  const Case cases[] = {
      {"read-only file",
       [](const fs::path& target) {
         test::WriteFile(target, "old");
         ::chmod(target.c_str(), 0444);
       },
       "The file is read-only."},
      {"file with another hard link",
       [](const fs::path& target) {
         test::WriteFile(target, "old");
         fs::create_hard_link(target, target.parent_path() / "other-name");
       },
       "The file has other names (hard links); it is left as it is."},
      {"named pipe", [](const fs::path& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); },
       "It is not a regular file."},
      {"folder", [](const fs::path& target) { fs::create_directory(target); },
       "It is a folder, not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path target = dir.path() / "target";
    c.make(target);
    const auto before = fs::symlink_status(target).type();
    const AtomicWriteOutcome outcome = WriteFileAtomically(target, {"new"});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(fs::symlink_status(target).type(), before);
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(test::ReadFile(target), "old");
    }
    // Any other name would be a temporary left behind by the refused write.
    EXPECT_EQ(Others(dir.path(), {"target", "other-name"}), std::vector<std::string>{});
  }
}

TEST(WriteFileAtomically, ReplacesASymbolicLinkAndNeverWritesThroughIt) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "elsewhere", "precious");
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "log.txt");
  ASSERT_TRUE(WriteFileAtomically(dir.path() / "log.txt", {"new"}));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "log.txt"));
  EXPECT_EQ(test::ReadFile(dir.path() / "log.txt"), "new");
  EXPECT_EQ(test::ReadFile(dir.path() / "elsewhere"), "precious");
}

TEST(WriteFileAtomically, AFullDiskLeavesTheOldFileAndNoTemporary) {
  test::TempDir dir;
  const fs::path file = dir.path() / "log.txt";
  test::WriteFile(file, "old");
  for (const bool sync : {false, true}) {
    AtomicWriteOutcome outcome;
    {
      // The block ends the helper before the checks, so reading the file back is not bounded by
      // it. The two 60-byte pieces make 120 bytes, past its 100.
      const test::FullDisk full(100);
      outcome = WriteFileAtomically(file, {std::string(60, 'a'), std::string(60, 'b')},
                                    {.syncToDisk = sync});
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "File too large");
    EXPECT_EQ(test::ReadFile(file), "old");
    EXPECT_EQ(Others(dir.path(), {"log.txt"}), std::vector<std::string>{});
  }
}

TEST(WriteFileAtomically, RemovesTheTemporariesOfWritersThatEnded) {
  test::TempDir dir;
  const fs::path file = dir.path() / "kirav_12112024.txt";
  // Process ids above the system's largest never run; the parent of this test does.
  const std::string parent = std::to_string(::getppid());
  // Both follow the pattern of dot, file name, process id, counter and .tmp, and carry ids that no
  // running process has, so their writers have ended.
  const std::vector<std::string> stale = {".kirav_12112024.txt.99999999.0.tmp",
                                          ".kirav_12112024.txt.99999998.17.tmp"};
  const std::vector<std::string> kept = {
      ".kirav_12112024.txt." + parent + ".3.tmp",  // its writer may still be at work
      ".kirav_12112024.txt.99999999.tmp",          // not of this naming
      ".other.txt.99999999.0.tmp",                 // another file's
      "kirav_12112024.txt.99999999.0.tmp",
  };
  for (const auto& name : stale) test::WriteFile(dir.path() / name, "cut sh");
  for (const auto& name : kept) test::WriteFile(dir.path() / name, "x");

  // One write to the file clears the stale temporaries. Afterwards the folder holds the kept names
  // and the new file and nothing else.
  ASSERT_TRUE(WriteFileAtomically(file, {"whole"}));
  std::vector<std::string> expected = kept;
  expected.push_back("kirav_12112024.txt");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = Others(dir.path(), {});
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

TEST(WriteAllToDescriptor, TellsAFullDevice) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // /dev/full takes no bytes, so the write fails and the function reports the error number it met,
  // ENOSPC.
  EXPECT_EQ(WriteAllToDescriptor(fd, "csv"), ENOSPC);
  ::close(fd);
  EXPECT_EQ(WriteAllToDescriptor(-1, "csv"), EBADF);
}

}  // namespace
}  // namespace kirav
