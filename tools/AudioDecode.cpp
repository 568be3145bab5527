/*
 * Handles kirav-decode's --audio and --iq command lines. RunAudioDecode finds the mode, checks
 * each option's value and how the options combine, and opens the recording from a file, from raw
 * samples on standard input or from a WAV stream on standard input. It then runs a decoder whose
 * line callback prints each decoded line as a CSV row or as text while decoding goes on. A written
 * flag, read by both the line callback and the decoder's keep-going callback, stops decoding after
 * the first failed write. Messages go to standard error; the exit code is 0 when done, 1 when
 * reading or writing failed, and 2 for a usage error.
 */
#include "AudioDecode.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/BeaconDecoder.h"
#include "decoding/Csv.h"
#include "decoding/FileIO.h"
#include "decoding/RecordTable.h"
#include "decoding/audio/AudioInput.h"
#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/IqInput.h"
#include "decoding/audio/PassbandDecoder.h"

namespace kirav::tools {
namespace {

constexpr const char* kAudioUsage =
    "Usage: kirav-decode --audio FILE [--text] [--wpm N] [--single-tone | --tone HZ]\n"
    "       kirav-decode --audio - [--rate R] [--text] [--wpm N] [--single-tone | --tone HZ]\n"
    "Decodes the beacon from a recording (WAV, FLAC, Ogg Vorbis; 8 to 192 kHz) and prints one\n"
    "CSV row per frame as soon as it is decoded. With -, reads a WAV stream from standard\n"
    "input, or raw signed 16-bit little-endian samples at R Hz when --rate is given.\n"
    "Every signal in a recording's passband is found, followed and read apart: the beacon\n"
    "beside carriers and other stations, its tone drifting or stepping; rows come out in time\n"
    "order, up to 150 s after they were keyed. A stream on standard input is read as one\n"
    "steady tone, each row as soon as its frame is decided (--passband reads it whole).\n"
    "\n"
    "  --text         print the recovered text instead of CSV: frames and chatter on lines of\n"
    "                 their own; under a frame with unsure characters, a line with a ? under each\n"
    "  --wpm N        the keying speed in words per minute (10 to 40), when known\n"
    "  --single-tone  read one steady tone only, found in the recording (as the window's\n"
    "                 live listening does; the default for standard input)\n"
    "  --tone HZ      read one steady tone only, this one (300 to 3000)\n"
    "  --passband     every signal in the passband (the default for a file)\n"
    "\n"
    "       kirav-decode --iq FILE [--rate R] [--text] [--wpm N]\n"
    "Decodes the beacon from an IQ recording: a stereo WAV with I left and Q right (float or\n"
    "16-bit), or with --rate, raw signed 16-bit little-endian I/Q pairs at R Hz (8000 to\n"
    "10000000); - reads standard input. The beacon may be anywhere in the band; its Doppler\n"
    "(up to 200 Hz/s) is followed.\n";

// The whole text must parse, so "12x" is refused while "1e3" gives 1000. A NaN fails the range
// test because every comparison with it is false.
std::optional<double> Number(std::string_view text, double lowest, double highest) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!(value >= lowest && value <= highest)) return std::nullopt;
  return value;
}

void Complain(const std::string& message) {
  WriteAllToDescriptor(STDERR_FILENO, "kirav-decode: " + message + "\n");
}

// Writes the text to standard output; false, after saying why, when it could not.
bool Print(std::string_view text) {
  if (const int error = WriteAllToDescriptor(STDOUT_FILENO, text); error != 0) {
    Complain(std::string("cannot write the output: ") + std::strerror(error));
    return false;
  }
  return true;
}

// The message first, then the full audio help; exit code 2.
int UsageError(const std::string& message) {
  Complain(message);
  WriteAllToDescriptor(STDERR_FILENO, kAudioUsage);
  return 2;
}

// One frame's CSV row under its record number; its doubt line marks the values it feeds.
std::string FrameRow(const audio::DecodedLine& frame, int record) {
  RecordTable records;
  DecodeBeaconText(audio::LineText(frame), records);
  const std::string csv = RecordsCsv(records);
  const std::size_t row = csv.find('\n') + 1;
  const std::size_t comma = csv.find(',', row);
  if (row == 0 || comma == std::string::npos) return {};
  return std::to_string(record) + csv.substr(comma);
}

// Writes the lines as CSV rows (or as text) while it decodes.
class Output {
 public:
  // In CSV mode the header is printed at construction, and a failed header leaves written_ false,
  // so no line is printed after it. Text mode prints no header.
  explicit Output(bool text) : text_(text), written_(text || Print(RecordsCsv(RecordTable()))) {}
  // Once a write has failed, lines are dropped. In CSV mode only frames make rows, numbered from 1
  // in the order they arrive.
  void operator()(const audio::DecodedLine& line) {
    if (!written_) return;
    if (text_) {
      written_ = Print(audio::LineText(line));
    } else if (line.frame) {
      written_ = Print(FrameRow(line, ++record_));
    }
  }
  // Returns a reference so that a callback holding it sees a write failure as soon as it happens.
  const bool& Written() const { return written_; }

 private:
  bool text_;
  bool written_;
  int record_ = 0;
};

// With a rate, raw I/Q pairs are read through a FILE*, with standard input for "-". Otherwise a
// WAV is read from the descriptor or from the file. The close lambda runs on every return after
// fopen and never closes stdin.
int DecodeIqRecording(const std::string& source, std::optional<double> rate,
                      std::optional<double> wpm, bool text) {
  std::string error;
  std::unique_ptr<audio::IqInput> input;
  std::FILE* raw = nullptr;
  if (rate) {
    raw = source == "-" ? stdin : std::fopen(source.c_str(), "rb");
    if (raw == nullptr) {
      Complain(source + ": " + std::strerror(errno));
      return 1;
    }
    input = audio::OpenRawIq(raw, *rate, error);
  } else if (source == "-") {
    input = audio::OpenIqDescriptor(STDIN_FILENO, error);
  } else {
    input = audio::OpenIqFile(source, error);
  }
  const auto close = [&] {
    if (raw != nullptr && raw != stdin) std::fclose(raw);
  };
  if (!input) {
    close();
    Complain(source + ": " + error);
    return 1;
  }
  Output output(text);
  audio::PassbandOptions options;
  options.wpm = wpm;
  // If the header could not be written, the decoder never runs. Its last callback returns the
  // written state, so decoding stops after the first failed write.
  const bool ok = output.Written() &&
                  audio::DecodeIq(
                      *input, options, [&](const audio::DecodedLine& line) { output(line); }, error,
                      [&] { return output.Written(); });
  close();
  // Print has already reported the write failure, so this is checked before ok so that no second
  // message follows it.
  if (!output.Written()) return 1;
  if (!ok) {
    Complain(source + ": " + error);
    return 1;
  }
  return 0;
}

}  // namespace

// The first pass only finds the mode and stops at "--". Returning -1 leaves every argument to the
// text path.
int RunAudioDecode(int argc, char** argv) {
  bool audio = false, iq = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--audio") audio = true;
    if (arg == "--iq") iq = true;
  }
  if (!audio && !iq) return -1;
  if (audio && iq) return UsageError("--audio and --iq: one recording at a time");

  // --help anywhere asks for this help, also right after --audio where a file would stand.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      return Print(kAudioUsage) ? 0 : 1;
    }
  }
  std::optional<std::string> source;
  std::optional<double> rate;
  audio::DecoderOptions options;
  bool text = false, singleTone = false, passbandAsked = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it is, so in "--audio --text" the name "--text" becomes the
    // file.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--text") {
      text = true;
    } else if (arg == "--single-tone" && audio) {
      singleTone = true;
    } else if (arg == "--passband" && audio) {
      passbandAsked = true;
    } else if (arg == "--audio" || arg == "--iq") {
      // A later --audio or --iq replaces the source. The source is set by the time the loop ends:
      // the mode flag found before any "--" comes first in this loop, and "--" itself is refused
      // here as unknown.
      source = value();
      if (!source) return UsageError(arg + " needs a file, or - for standard input");
    } else if (arg == "--rate" || arg == "--tone" || arg == "--wpm") {
      const std::optional<std::string> v = value();
      if (arg == "--tone" && iq)
        return UsageError("--tone is for audio: in IQ the beacon is found");
      // The ranges are: --rate by mode (IQ or audio), --tone 300..3000 and --wpm 10..40. The
      // message shows both bounds as whole numbers.
      const double lowest = arg == "--rate" ? (iq ? audio::kLowestIqRate : audio::kLowestSampleRate)
                            : arg == "--tone" ? 300
                                              : 10;
      const double highest = arg == "--rate"
                                 ? (iq ? audio::kHighestIqRate : audio::kHighestSampleRate)
                             : arg == "--tone" ? 3000
                                               : 40;
      const std::optional<double> number = v ? Number(*v, lowest, highest) : std::nullopt;
      if (!number)
        return UsageError(arg + " needs a number from " + std::to_string(int(lowest)) + " to " +
                          std::to_string(int(highest)));
      (arg == "--rate" ? rate : arg == "--tone" ? options.toneHz : options.wpm) = number;
    } else {
      return UsageError("unknown option or argument " + arg +
                        (iq ? " with --iq" : " with --audio"));
    }
  }
  // IQ takes only the rate, the keying speed and --text; the audio-only checks below never apply
  // to it.
  if (iq) return DecodeIqRecording(*source, rate, options.wpm, text);
  if (rate && *source != "-")
    return UsageError("--rate is for raw samples on standard input (--audio -)");
  if (singleTone && options.toneHz)
    return UsageError("--single-tone finds the tone itself; --tone gives it: one or the other");
  if (passbandAsked && (singleTone || options.toneHz))
    return UsageError("--passband reads every tone: no --single-tone or --tone");
  // A tone given is read alone, as --single-tone reads the one it finds. A stream is read as
  // it comes, its frames at once, as the window listens: the whole passband holds each line
  // until no signal can give an earlier one.
  const bool passband = passbandAsked || (!singleTone && !options.toneHz && *source != "-");

  std::string error;
  std::unique_ptr<audio::AudioInput> input;
  if (*source != "-") {
    input = audio::OpenAudioFile(*source, error);
  } else if (rate) {
    input = audio::OpenRawSamples(stdin, *rate, error);
  } else {
    input = audio::OpenAudioDescriptor(STDIN_FILENO, error);
  }
  if (!input) {
    Complain(*source + ": " + error);
    return 1;
  }

  int record = 0;
  // The same header-then-rows logic as Output, kept in a local flag that the sink and the
  // keep-going callbacks capture by reference.
  bool written = text || Print(RecordsCsv(RecordTable()));
  const auto sink = [&](const audio::DecodedLine& line) {
    if (!written) return;
    if (text) {
      written = Print(audio::LineText(line));
    } else if (line.frame) {
      written = Print(FrameRow(line, ++record));
    }
  };
  // Decoding stops once the output cannot be written.
  const bool ok =
      written &&
      (passband
           ? audio::DecodeAudioPassband(*input, {.iq = false, .wpm = options.wpm}, sink, error,
                                        [&](double) { return written; })
           : audio::DecodeAudio(*input, options, sink, error, [&](double) { return written; }));
  if (!written) return 1;
  if (!ok) {
    Complain(*source + ": " + error);
    return 1;
  }
  // A warning from the input is reported only after a decode that succeeded, and the exit code
  // stays 0.
  if (const std::string warning = input->Warning(); !warning.empty()) {
    Complain(*source + ": warning: " + warning);
  }
  return 0;
}

}  // namespace kirav::tools
