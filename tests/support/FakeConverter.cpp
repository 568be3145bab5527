/*
 * Writes a shell script named nconvert into a folder, then reads what each run of it leaves in
 * files named beside it with .args and .pid appended. Started and Arguments check the .args file
 * once, while WaitUntilStarted and WaitForProcessId poll for about ten seconds. A hanging script
 * polls for a .release file, which the destructor writes. The destructor then kills the process
 * only if WaitForProcessId has stored its id.
 */
#include "FakeConverter.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "TempDir.h"

namespace kirav::test {
namespace {

// Each start writes its arguments and process id beside the script, whole or not at all.
constexpr char kStart[] = R"(#!/bin/sh
printf '%s\n' "$@" > "$0.args.new" && mv "$0.args.new" "$0.args"
echo $$ > "$0.pid.new" && mv "$0.pid.new" "$0.pid"
)";

// The final return handles an Ending value outside the three named cases, giving a script that
// only records its start.
std::string Script(FakeConverter::Ending ending) {
  switch (ending) {
    case FakeConverter::Ending::kSucceeds:
      return std::string(kStart) + "exit 0\n";
    case FakeConverter::Ending::kFails:
      return std::string(kStart) + "exit 1\n";
    case FakeConverter::Ending::kHangs:
      // A minute at most, should the test never let it go.
      return std::string(kStart) +
             "for i in $(seq 600); do [ -e \"$0.release\" ] && exit 0; sleep 0.1; done\n";
  }
  return kStart;
}

// Polls 1000 times at 10 ms, about ten seconds in all. The closing check also sees a file that
// appeared during the last sleep.
bool WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

// Appends to the whole name rather than replacing an extension, so nconvert becomes nconvert.args.
std::filesystem::path Beside(const std::filesystem::path& path, const char* extension) {
  return path.string() + extension;
}

}  // namespace

FakeConverter::FakeConverter(const std::filesystem::path& folder, Ending ending)
    : path_(folder / "nconvert") {
  WriteFile(path_, Script(ending));
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

FakeConverter::~FakeConverter() {
  std::error_code ignored;
  // The folder may already be removed, and WriteFile would then throw out of the destructor.
  if (std::filesystem::exists(path_.parent_path(), ignored))
    WriteFile(Beside(path_, ".release"), "");
  if (pid_) ::kill(*pid_, SIGKILL);
}

bool FakeConverter::Started() const { return std::filesystem::exists(Beside(path_, ".args")); }

bool FakeConverter::WaitUntilStarted() const { return WaitForFile(Beside(path_, ".args")); }

std::string FakeConverter::Arguments() const {
  return Started() ? ReadFile(Beside(path_, ".args")) : std::string();
}

std::optional<pid_t> FakeConverter::WaitForProcessId() {
  // Keeps any earlier id when no .pid file appears in time.
  if (WaitForFile(Beside(path_, ".pid"))) pid_ = std::stoi(ReadFile(Beside(path_, ".pid")));
  return pid_;
}

}  // namespace kirav::test
