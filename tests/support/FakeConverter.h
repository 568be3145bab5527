#pragma once
// A stand-in for the picture converter `nconvert`: a shell script in a folder that writes
// down its arguments (one a line) and its process id beside itself, then succeeds, fails, or
// stays until the test lets it go.
//   FakeConverter converter(programFolder, FakeConverter::Ending::kHangs);
//   ... capture ...
//   ASSERT_TRUE(converter.WaitUntilStarted());
//   EXPECT_EQ(converter.Arguments(), "-out\npng\n...");
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kirav::test {

class FakeConverter {
 public:
  enum class Ending { kSucceeds, kFails, kHangs };

  FakeConverter(const std::filesystem::path& folder, Ending ending = Ending::kSucceeds);
  // Lets a hanging converter go, and kills it should it still run.
  ~FakeConverter();
  FakeConverter(const FakeConverter&) = delete;
  FakeConverter& operator=(const FakeConverter&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Whether it was started (its arguments are written down).
  bool Started() const;
  // Waits up to ten seconds for it to be started.
  bool WaitUntilStarted() const;
  // The arguments of its last start, one a line; empty when it was never started.
  std::string Arguments() const;
  // The process id of its last start, once it has written it down (waits up to ten seconds).
  std::optional<pid_t> WaitForProcessId();

 private:
  std::filesystem::path path_;
  std::optional<pid_t> pid_;
};

}  // namespace kirav::test
