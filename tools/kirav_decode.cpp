// kirav-decode: decodes beacon text from files or standard input and prints CSV.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AudioDecode.h"
#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"
#include "decoding/DecoderInput.h"
#include "decoding/FileFollower.h"
#include "decoding/FileIO.h"
#include "decoding/IncrementalDecoder.h"
#include "decoding/LineBreaker.h"
#include "decoding/TextFeed.h"
#include "kirav/version.h"

namespace {

using kirav::WriteAllToDescriptor;

constexpr const char* kUsage =
    "Usage: kirav-decode [FILE...]\n"
    "       kirav-decode --follow [FILE]\n"
    "Decodes beacon text and prints one CSV row per frame.\n"
    "Reads the files in order, or standard input when no file (or -) is given, 256 MB at\n"
    "most in all. Text in UTF-8 (with or without a byte-order mark), UTF-16 with a\n"
    "byte-order mark, or Latin-1. Frames past the 32767th are not kept; standard error says\n"
    "how many there were.\n"
    "\n"
    "  --follow   decode the text as it arrives (from FILE as a decoder keeps writing it, or\n"
    "             from standard input): the header, then each frame's row as soon as its\n"
    "             line is complete, until Ctrl+C or the end of standard input. A followed\n"
    "             file that is truncated or replaced is read again from its start. Of a\n"
    "             line longer than 1 MB the rest is left out.\n"
    "  --audio    decode a recording instead (kirav-decode --audio --help)\n"
    "  --iq       decode an IQ recording (kirav-decode --iq --help)\n"
    "  --split    break lines at headers first (frames and chatter on lines of their own)\n"
    "  --text     with --split: print the rewritten text instead of CSV\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done (also with no frame), 1 an input could not be read or the output\n"
    "not written, 2 an unknown option.\n";

void Complain(const std::string& message) {
  const std::string line = "kirav-decode: " + message + "\n";
  WriteAllToDescriptor(STDERR_FILENO, line);
}

// Writes the text to standard output; false, after saying why, when it could not.
bool Print(std::string_view text) {
  if (const int error = WriteAllToDescriptor(STDOUT_FILENO, text); error != 0) {
    Complain(std::string("cannot write the output: ") + std::strerror(error));
    return false;
  }
  return true;
}

struct SplitOptions {
  bool split = false;
  bool text = false;
};

// The options of the line breaker; false when `arg` is none of them.
bool ReadSplitOption(const std::string& arg, SplitOptions& options) {
  if (arg == "--split") {
    options.split = true;
  } else if (arg == "--text") {
    options.text = true;
  } else {
    return false;
  }
  return true;
}

// Decodes text as it arrives and prints each frame's row once its line is complete. A row
// is judged with what has arrived by then: a doubt mask under the frame, or a later frame's
// satellite time, does not change a row already printed.
//
// Memory stays bounded however long it runs and whatever arrives: a line is kept up to
// kMaxLineBytes (the rest of a longer one is left out, which standard error says), and of the
// text decoded only the last frames the satellite-time rule looks back on are kept.
class RowPrinter {
 public:
  // A decoder writing a whole pass on one line writes some tens of kB; a MB is far more than
  // any beacon text line, and small enough to keep.
  static constexpr std::size_t kMaxLineBytes = 1u << 20;

  // False when the output could not be written.
  bool Take(std::string_view raw) {
    const std::string text = feed_.Take(raw).settled;
    const std::string_view bytes = text;
    const std::size_t lf = bytes.rfind('\n');
    if (lf == std::string_view::npos) {
      KeepOfLine(bytes);
      return true;
    }
    const std::size_t firstLf = bytes.find('\n');
    KeepOfLine(bytes.substr(0, firstLf));
    skipping_ = false;
    std::string lines;
    lines.swap(pending_);
    lines += bytes.substr(firstLf, lf + 1 - firstLf);
    KeepOfLine(bytes.substr(lf + 1));
    decoder_.Append(lines);
    if (!PrintNewRows()) return false;
    ForgetOldText();
    return true;
  }

  // At the end of the input the last line is complete too.
  bool Finish() {
    KeepOfLine(feed_.Finish().settled);
    if (!pending_.empty()) decoder_.Append(pending_);
    pending_.clear();
    if (!PrintNewRows()) return false;
    const std::size_t notKept = decoder_.Result().framesNotKept + framesNotKept_;
    if (notKept > 0) Complain(kirav::FramesNotKeptMessage(notKept));
    return true;
  }

  void StartOver() {
    decoder_.Reset("");
    pending_.clear();
    feed_.StartOver();
    printed_ = 0;
    rowsBefore_ = 0;
    framesNotKept_ = 0;
    skipping_ = false;
  }

 private:
  // The decoded text is cut back to its last lines when it holds more than this. Lines: fewer
  // than the frames a record table keeps, so the decoder itself never drops a frame.
  static constexpr std::size_t kMaxKeptBytes = 4u << 20;
  static constexpr std::size_t kMaxKeptLines = 16384;
  // A frame's satellite time is judged against the two trusted times before it; the frames
  // kept give the rule enough of them even when some times are doubtful.
  static constexpr int kFramesKeptForTimes = 8;

  // Adds bytes of the line still arriving, up to its bound.
  void KeepOfLine(std::string_view bytes) {
    if (skipping_ || bytes.empty()) return;
    const std::size_t room = kMaxLineBytes - pending_.size();
    if (bytes.size() <= room) {
      pending_ += bytes;
      return;
    }
    pending_ += bytes.substr(0, room);
    skipping_ = true;
    Complain("a line longer than " + std::to_string(kMaxLineBytes >> 20) +
             " MB arrived: the rest of it, to its line break, is left out");
  }

  bool PrintNewRows() {
    const kirav::RecordTable& records = decoder_.Records();
    if (records.FrameCount() <= printed_) return true;
    std::string rows;
    for (int r = printed_ + 1; r <= records.FrameCount(); ++r) {
      const int number = rowsBefore_ + r;
      if (number > kirav::RecordTable::kMaxFrameCount) {
        ++framesNotKept_;
        continue;
      }
      kirav::AppendCsvRow(rows, number, *records.Record(r));
    }
    printed_ = records.FrameCount();
    return rows.empty() || Print(rows);
  }

  // Keeps of the decoded text only its last lines, from the kFramesKeptForTimes-th last frame
  // on (and no more than half the bound), once it grew past its bound. Every row is printed
  // by then; the rows to come are numbered on.
  void ForgetOldText() {
    if (decoder_.Size() <= kMaxKeptBytes && decoder_.LineCount() <= kMaxKeptLines) return;
    const std::string text = decoder_.Text();
    if (!text.ends_with('\n')) return;   // the decoder holds whole lines only
    std::size_t keepFrom = text.size();  // always the start of a line
    std::size_t lines = 0;
    int frames = 0;
    while (keepFrom > 0 && frames < kFramesKeptForTimes && lines < kMaxKeptLines / 2) {
      const std::size_t lineEnd = keepFrom - 1;  // its line break
      const std::size_t before = lineEnd == 0 ? std::string::npos : text.rfind('\n', lineEnd - 1);
      const std::size_t from = before == std::string::npos ? 0 : before + 1;
      if (text.size() - from > kMaxKeptBytes / 2) break;
      const std::string_view line = std::string_view(text).substr(from, lineEnd - from);
      if (kirav::DecodeLine(line, {}, nullptr).frame) ++frames;
      keepFrom = from;
      ++lines;
    }
    const int framesBefore = decoder_.Records().FrameCount();
    decoder_.Reset(std::string_view(text).substr(keepFrom));
    printed_ = decoder_.Records().FrameCount();
    rowsBefore_ += framesBefore - printed_;
  }

  // Whole characters in the encoding the input started with, as the window takes them.
  kirav::TextFeed feed_;
  kirav::IncrementalDecoder decoder_;
  std::string pending_;  // the text after the last line break
  int printed_ = 0;      // rows printed of the frames the decoder holds
  int rowsBefore_ = 0;   // rows printed of the text no longer kept
  std::size_t framesNotKept_ = 0;
  bool skipping_ = false;  // the line arriving is longer than its bound
};

// Follows standard input, a pipe or a device until its end.
int FollowStream(int fd, RowPrinter& printer) {
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Complain(std::string("cannot read the input: ") + std::strerror(errno));
      return 1;
    }
    if (n == 0) return printer.Finish() ? 0 : 1;
    if (!printer.Take(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return 1;
  }
}

// Follows a regular file as a decoder keeps writing it, until the process is stopped.
int FollowFile(const std::string& path, RowPrinter& printer) {
  using Kind = kirav::FollowStep::Kind;
  kirav::FileFollower follower(path);
  bool first = true;
  for (;;) {
    const kirav::FollowStep step = follower.Poll();
    switch (step.kind) {
      case Kind::kCannotRead:
        Complain("cannot follow " + path + ": " + step.error);
        return 1;
      case Kind::kVanished:
        if (first) {
          Complain("cannot follow " + path + ": " + std::strerror(ENOENT));
          return 1;
        }
        Complain(path + " is gone; waiting for it to come back");
        break;
      case Kind::kStartedOver:
        if (!first) {
          Complain(path + " was truncated or replaced: reading it from its start");
          printer.StartOver();
        }
        [[fallthrough]];
      case Kind::kAppended:
        if (!printer.Take(step.text)) return 1;
        break;
      case Kind::kNothing:
        break;
    }
    first = false;
    // A whole chunk may mean more is waiting; otherwise wait a little.
    if (step.text.size() < kirav::FileFollower::kDefaultChunk) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

int Follow(const std::vector<std::string>& files) {
  RowPrinter printer;
  if (!Print(kirav::CsvHeader())) return 1;
  if (files.empty() || files[0] == "-") return FollowStream(STDIN_FILENO, printer);
  struct stat st {};
  if (::stat(files[0].c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A named pipe or a device is read as it comes, to its end.
    const int fd = ::open(files[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      Complain("cannot follow " + files[0] + ": " + std::strerror(errno));
      return 1;
    }
    const int status = FollowStream(fd, printer);
    ::close(fd);
    return status;
  }
  return FollowFile(files[0], printer);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int audioExit = kirav::tools::RunAudioDecode(argc, argv); audioExit >= 0) return audioExit;
  std::vector<std::string> files;
  SplitOptions split;
  bool follow = false;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!endOfOptions && arg == "--") {
      endOfOptions = true;
    } else if (!endOfOptions && arg == "--help") {
      return Print(kUsage) ? 0 : 1;
    } else if (!endOfOptions && arg == "--version") {
      return Print(std::string("kirav-decode ") + kirav::kVersion + "\n") ? 0 : 1;
    } else if (!endOfOptions && arg == "--follow") {
      follow = true;
    } else if (!endOfOptions && ReadSplitOption(arg, split)) {
    } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      Complain("unknown option " + arg);
      WriteAllToDescriptor(STDERR_FILENO, kUsage);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (follow) {
    if (files.size() > 1 || split.split || split.text) {
      Complain("--follow takes one file at most, and neither --split nor --text");
      WriteAllToDescriptor(STDERR_FILENO, kUsage);
      return 2;
    }
    return Follow(files);
  }
  if (files.empty()) files.emplace_back("-");

  kirav::DecoderInput input = kirav::ReadDecoderInput(files);
  if (!input.ok) {
    Complain(input.error);
    return 1;
  }
  if (split.text && !split.split) {
    Complain("--text needs --split");
    WriteAllToDescriptor(STDERR_FILENO, kUsage);
    return 2;
  }
  // Broken at headers when asked; with --text the rewritten text is printed, not decoded.
  if (split.split) {
    input.text = kirav::BreakLinesAtHeaders(input.text);
    if (split.text) return Print(input.text) ? 0 : 1;
  }
  kirav::RecordTable records;
  const kirav::DecodeResult summary = kirav::DecodeBeaconText(input.text, records);
  if (!Print(kirav::RecordsCsv(records))) return 1;
  if (summary.framesNotKept > 0) Complain(kirav::FramesNotKeptMessage(summary.framesNotKept));
  return 0;
}
