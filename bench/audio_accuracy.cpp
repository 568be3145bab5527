// The audio decoder's accuracy on the corpus of scripts/audio-corpus.sh, counted per value:
// our lines (frames, chatter and doubt lines, as the window would hold them) go through the
// decode pass into records, and each record is held against the frame keyed. A record is
// honest only when every channel whose value is not what was keyed is named doubtful. Per
// case and level: frames keyed, frames exact (every value right, none marked), right but
// marked, wrong values all marked, wrong values unmarked (must be 0), invented frames (a
// record where no frame was keyed, or a second record of one frame: must be 0, marked or
// not), and multimon-ng's frames beside (its text split at each header). For fading, the
// values keyed in a null: right, marked, wrong and unmarked. And the speed as a multiple of
// real time, in the process's CPU time.
//
// Usage: audio_accuracy [--lines] [--passes] [--faults] [--passband] DIR   (DIR as
// scripts/audio-corpus.sh makes it)
//   --lines   per pass on standard error: what was keyed, every line decoded
//   --passes  a table row per pass as well
//   --passband  through the passband decoder (every signal found, followed and read apart)
//             IQ recordings (NAME.iq.wav) always go through it, as `kirav-decode --iq`.
//   --faults  on standard error, each record with a wrong value unmarked and each invented one:
//             its pass, the frame keyed there, our line and its doubt line, the channels
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusScore.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/AudioInput.h"
#include "decoding/audio/BeaconAudioDecoder.h"
#include "decoding/audio/IqInput.h"
#include "decoding/audio/PassbandDecoder.h"

namespace {

namespace fs = std::filesystem;
using kirav::ChannelIndex;
using kirav::TelemetryRecord;
using kirav::audio::DecodedLine;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// The channels a mode's frame writes: 0 to the last field's last channel.
int ChannelsOfMode(int mode) {
  const kirav::ModeLayout* layout = kirav::LayoutOfMode(mode);
  return layout == nullptr ? 0 : layout->fields.back().lastChannel + 1;
}

struct Score {
  int passes = 0, keyed = 0, exact = 0, rightMarked = 0, wrongMarked = 0, wrongUnmarked = 0,
      invented = 0, missed = 0;
  int wrongUnmarkedValues = 0;
  int peerExact = 0, peerWrong = 0;
  int nullValues = 0, nullRight = 0, nullMarked = 0, nullWrongUnmarked = 0;
  double audioSeconds = 0, cpuSeconds = 0;
  Score& operator+=(const Score& o) {
    passes += o.passes;
    keyed += o.keyed;
    exact += o.exact;
    rightMarked += o.rightMarked;
    wrongMarked += o.wrongMarked;
    wrongUnmarked += o.wrongUnmarked;
    invented += o.invented;
    missed += o.missed;
    wrongUnmarkedValues += o.wrongUnmarkedValues;
    peerExact += o.peerExact;
    peerWrong += o.peerWrong;
    nullValues += o.nullValues;
    nullRight += o.nullRight;
    nullMarked += o.nullMarked;
    nullWrongUnmarked += o.nullWrongUnmarked;
    audioSeconds += o.audioSeconds;
    cpuSeconds += o.cpuSeconds;
    return *this;
  }
};

// Where a frame was keyed, in seconds.
struct Span {
  double start = 0, end = 0;
};

// Which keyed frame each record is, -1 for none (an invented frame): the frame keyed where the
// record's line starts (a few seconds' leeway before the frame), not taken by an earlier
// record. Without the frames' times, the frame of the same mode that agrees with the record
// on the most of its channels, at least half of them (random digits agree on next to nothing).
std::vector<int> MatchRecords(const std::vector<TelemetryRecord>& keyed,
                              const std::vector<Span>& spans,
                              const std::vector<TelemetryRecord>& got,
                              const std::vector<double>& seconds) {
  // A line may be stamped a little before the frame's first element.
  constexpr double kLeewaySeconds = 5;
  std::vector<int> match(got.size(), -1);
  std::vector<bool> taken(keyed.size(), false);
  const bool timed = spans.size() == keyed.size() && seconds.size() == got.size();
  for (std::size_t r = 0; r < got.size(); ++r) {
    int best = -1;
    double bestScore = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      if (taken[k]) continue;
      if (timed) {
        if (seconds[r] < spans[k].start - kLeewaySeconds || seconds[r] > spans[k].end) continue;
        const double score = 1e6 - std::abs(seconds[r] - spans[k].start);
        if (score > bestScore) bestScore = score, best = static_cast<int>(k);
        continue;
      }
      if (keyed[k].mode != got[r].mode) continue;
      const int channels = ChannelsOfMode(keyed[k].mode);
      int agree = 0;
      for (int c = 0; c < channels; ++c)
        agree += keyed[k].values[static_cast<std::size_t>(c)] ==
                 got[r].values[static_cast<std::size_t>(c)];
      if (2 * agree >= channels && agree > bestScore) {
        bestScore = agree;
        best = static_cast<int>(k);
      }
    }
    match[r] = best;
    if (best >= 0) taken[static_cast<std::size_t>(best)] = true;
  }
  return match;
}

// The frame lines (lines that open with the header once blanks are gone, as the decode pass
// reads them): one per record, in order.
std::vector<const DecodedLine*> FrameLines(const std::vector<DecodedLine>& lines) {
  std::vector<const DecodedLine*> frames;
  for (const DecodedLine& line : lines) {
    std::string normalised;
    for (char c : line.text)
      if (c != ' ') normalised += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (normalised.starts_with(kirav::kBeaconHeader)) frames.push_back(&line);
  }
  return frames;
}

std::vector<double> FrameLineSeconds(const std::vector<DecodedLine>& lines) {
  std::vector<double> seconds;
  for (const DecodedLine* line : FrameLines(lines)) seconds.push_back(line->seconds);
  return seconds;
}

std::vector<Span> ReadSpans(const fs::path& path) {
  std::vector<Span> spans;
  for (const std::string& line : Lines(path)) {
    std::istringstream in(line);
    Span span;
    if (in >> span.start >> span.end) spans.push_back(span);
  }
  return spans;
}

// Per channel of a keyed frame, whether a character of its field was keyed in a null.
std::vector<bool> ChannelsInNulls(const std::string& frame, const std::string& mask) {
  std::vector<bool> in(kirav::kChannelCount, false);
  const std::string squeezed = Squeezed(frame);
  if (mask.size() != squeezed.size() || squeezed.size() < 13) return in;
  const kirav::ModeLayout* layout = kirav::LayoutOfModeDigits(squeezed[11], squeezed[12]);
  if (layout == nullptr) return in;
  for (const kirav::FieldPlace& field : layout->fields) {
    bool nulled = false;
    for (int p = field.first; p < field.first + field.width; ++p)
      nulled = nulled || mask[static_cast<std::size_t>(p - 1)] == '*';
    for (ChannelIndex c = field.firstChannel; c <= field.lastChannel; ++c)
      in[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)] || nulled;
  }
  return in;
}

// A record shown as a fault: the frame keyed (or none), our line and its doubt line, and the
// channels that are wrong and unmarked.
std::string Fault(const std::string& pass, const std::string* keyed, const DecodedLine* line,
                  const std::string& channels) {
  char at[32];
  std::snprintf(at, sizeof at, "%.1f s", line != nullptr ? line->seconds : 0.0);
  std::string out = "== " + pass + " at " + at + (keyed == nullptr ? ": invented" : "") + "\n";
  if (keyed != nullptr) out += "  keyed " + *keyed + "\n";
  if (line != nullptr) {
    out += "  read  " + line->text + "\n";
    if (!line->doubt.empty()) out += "        " + line->doubt + "\n";
  }
  if (!channels.empty()) out += "  wrong, unmarked: channels" + channels + "\n";
  return out;
}

void ScoreRecords(const std::vector<std::string>& keyedFrames, const std::vector<Span>& spans,
                  const std::vector<std::string>& nulls, const std::vector<DecodedLine>& lines,
                  Score& score, const std::string& pass, std::string* faults) {
  std::string keyedText;
  for (const std::string& f : keyedFrames) keyedText += f + "\n";
  const std::vector<TelemetryRecord> keyed = kirav::bench::Decode(keyedText);
  const std::vector<TelemetryRecord> got = kirav::bench::Decode(kirav::audio::LinesText(lines));
  const std::vector<int> match = MatchRecords(keyed, spans, got, FrameLineSeconds(lines));
  const std::vector<const DecodedLine*> frameLines = FrameLines(lines);
  auto lineOf = [&](std::size_t r) { return r < frameLines.size() ? frameLines[r] : nullptr; };
  std::vector<bool> found(keyed.size(), false);
  for (std::size_t r = 0; r < got.size(); ++r) {
    if (match[r] < 0) {
      ++score.invented;
      if (faults != nullptr) *faults += Fault(pass, nullptr, lineOf(r), "");
      continue;
    }
    const auto k = static_cast<std::size_t>(match[r]);
    found[k] = true;
    int wrong = 0, unmarked = 0;
    std::string channels;
    for (ChannelIndex c = 0; c < kirav::kChannelCount; ++c) {
      const bool right = got[r].values[static_cast<std::size_t>(c)] ==
                         keyed[k].values[static_cast<std::size_t>(c)];
      wrong += !right;
      unmarked += !right && !got[r].IsDoubtful(c);
      if (!right && !got[r].IsDoubtful(c)) {
        channels += ' ';
        channels += std::to_string(c);
      }
    }
    if (unmarked > 0 && faults != nullptr)
      *faults += Fault(pass, &keyedFrames[k], lineOf(r), channels);
    if (wrong == 0) {
      ++(got[r].doubtful == 0 ? score.exact : score.rightMarked);
    } else if (unmarked == 0) {
      ++score.wrongMarked;
    } else {
      ++score.wrongUnmarked;
      score.wrongUnmarkedValues += unmarked;
    }
    if (k < nulls.size()) {
      const std::vector<bool> in = ChannelsInNulls(keyedFrames[k], nulls[k]);
      for (ChannelIndex c = 0; c < ChannelsOfMode(keyed[k].mode); ++c) {
        if (!in[static_cast<std::size_t>(c)]) continue;
        ++score.nullValues;
        const bool right = got[r].values[static_cast<std::size_t>(c)] ==
                           keyed[k].values[static_cast<std::size_t>(c)];
        if (got[r].IsDoubtful(c))
          ++score.nullMarked;
        else if (right)
          ++score.nullRight;
        else
          ++score.nullWrongUnmarked;
      }
    }
  }
  score.missed += static_cast<int>(std::count(found.begin(), found.end(), false));
}

// multimon-ng's text as an operator would paste it: a line break before each header, each
// frame cut where the chatter after it begins.
std::string PeerLines(const std::string& text) {
  std::string out;
  std::istringstream in(kirav::bench::HandBroken(text));
  for (std::string line; std::getline(in, line);) {
    for (const char* chatter : {" VVV", " DE ", " CQ "}) {
      const std::size_t at = line.find(chatter);
      if (at != std::string::npos) line.resize(at);
    }
    out += line + "\n";
  }
  return out;
}

void ScorePeer(const std::vector<std::string>& keyedFrames, const std::string& text, Score& score) {
  std::string keyedText;
  for (const std::string& f : keyedFrames) keyedText += f + "\n";
  const std::vector<TelemetryRecord> keyed = kirav::bench::Decode(keyedText);
  const std::vector<TelemetryRecord> got = kirav::bench::Decode(PeerLines(text));
  const std::vector<int> match = MatchRecords(keyed, {}, got, {});
  for (std::size_t r = 0; r < got.size(); ++r) {
    const bool right =
        match[r] >= 0 && got[r].values == keyed[static_cast<std::size_t>(match[r])].values;
    ++(right ? score.peerExact : score.peerWrong);
  }
}

struct Pass {
  std::string name, kase, level, wpm, keyer;
};

std::string Percent(int part, int whole) {
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", 100.0 * part / whole);
  return text;
}

// The share of frames exact a case must reach at a level, "-" where none is set. Without
// fading, any spacing, chatter and pauses: 100 % at +6 dB, 98 % at +3, 90 % at 0, 50 % at -3
// (and so 100 % above +6); drift and steps 98 % at +6 dB; spin fading with 10 dB nulls 90 % at
// +12 dB. With a carrier or another station near the beacon: 98 % at +6 dB, 90 % at +3. An IQ
// recording with the uncorrected Doppler of a pass: 95 % at +6 dB. Wrong values unmarked and
// invented frames: 0 everywhere.
std::string TargetExact(const std::string& kase, int level) {
  static const std::vector<std::string> steady = {"standard", "spacing", "unixcw",   "morse",
                                                  "chatter",  "pause",   "neighbour"};
  if (std::find(steady.begin(), steady.end(), kase) != steady.end()) {
    if (level >= 6) return "100 %";
    if (level >= 3) return "98 %";
    if (level >= 0) return "90 %";
    if (level >= -3) return "50 %";
  }
  if ((kase == "drift" || kase == "steps") && level >= 6) return "98 %";
  if (kase == "spin10" && level >= 12) return "90 %";
  if (kase == "carrier-near" || kase == "station-near" || kase == "beside-recording") {
    if (level >= 6) return "98 %";
    if (level >= 3) return "90 %";
  }
  if (kase == "iq-doppler" && level >= 6) return "95 %";
  return "-";
}

void PrintRow(const std::string& label, const std::string& target, const Score& s, bool nulls) {
  std::printf("| %s | %d | %d (%s) | %s | %d | %d | %d | %d | %d (%s) | %d |", label.c_str(),
              s.keyed, s.exact, Percent(s.exact, s.keyed).c_str(), target.c_str(), s.rightMarked,
              s.wrongMarked, s.wrongUnmarked, s.invented, s.peerExact,
              Percent(s.peerExact, s.keyed).c_str(), s.peerWrong);
  if (nulls)
    std::printf(" %d: %d / %d / %d |", s.nullValues, s.nullRight, s.nullMarked,
                s.nullWrongUnmarked);
  std::printf("\n");
}

void PrintHeader(const char* first, bool nulls) {
  std::printf(
      "| %s | frames keyed | exact | target exact | right, marked | wrong, all marked | "
      "**wrong, unmarked** (target 0) | "
      "**invented** (target 0) | multimon-ng exact | multimon-ng wrong |%s\n",
      first, nulls ? " values in nulls: right / marked / **wrong, unmarked** |" : "");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |%s\n",
              nulls ? " --- |" : "");
}

}  // namespace

int main(int argc, char** argv) {
  bool showLines = false, showPasses = false, showFaults = false, passband = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string option = argv[arg];
    if (option == "--lines")
      showLines = true;
    else if (option == "--passes")
      showPasses = true;
    else if (option == "--faults")
      showFaults = true;
    else if (option == "--passband")
      passband = true;
    else
      break;
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: %s [--lines] [--passes] [--faults] [--passband] CORPUS_DIR\n",
                 argv[0]);
    return 2;
  }
  const fs::path dir = argv[arg];
  std::vector<Pass> passes;
  for (const std::string& line : Lines(dir / "passes.txt")) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Pass pass;
    fields >> pass.name >> pass.kase >> pass.level >> pass.wpm >> pass.keyer;
    passes.push_back(pass);
  }
  if (passes.empty()) {
    std::fprintf(stderr, "%s: no passes listed in %s\n", argv[0], (dir / "passes.txt").c_str());
    return 1;
  }
  // Per case, per level (in the corpus's order); per level over cases.
  std::vector<std::string> caseOrder;
  std::map<std::string, std::map<int, Score, std::greater<>>> byCase;
  std::map<std::string, Score> byKase;
  Score total;
  if (showPasses) PrintHeader("pass", true);
  for (const Pass& pass : passes) {
    fs::path audio = dir / (pass.name + ".wav");
    if (!fs::exists(audio)) audio = dir / (pass.name + ".ogg");
    const fs::path iqAudio = dir / (pass.name + ".iq.wav");
    const bool iq = fs::exists(iqAudio);
    std::vector<DecodedLine> lines;
    const auto keep = [&](const DecodedLine& line) { lines.push_back(line); };
    double start = 0, sampleRate = 0;
    std::size_t sampleCount = 0;
    std::string error;
    if (iq) {
      auto input = kirav::audio::OpenIqFile(iqAudio.string(), error);
      if (!input) {
        std::fprintf(stderr, "%s: %s\n", iqAudio.c_str(), error.c_str());
        return 1;
      }
      std::vector<std::complex<float>> pairs;
      std::vector<std::complex<float>> block(65536);
      for (long got; (got = input->Read(block.data(), block.size())) > 0;)
        pairs.insert(pairs.end(), block.begin(), block.begin() + got);
      sampleRate = input->SampleRate();
      sampleCount = pairs.size();
      start = CpuSeconds();
      kirav::audio::PassbandOptions options;
      options.iq = true;
      kirav::audio::PassbandDecoder decoder(sampleRate, options, keep);
      // Blocks of 100 ms.
      const auto blockPairs = static_cast<std::size_t>(sampleRate / 10);
      for (std::size_t i = 0; i < pairs.size(); i += blockPairs)
        decoder.PushIq(pairs.data() + i, std::min(blockPairs, pairs.size() - i));
      decoder.Finish();
    } else {
      auto input = kirav::audio::OpenAudioFile(audio.string(), error);
      if (!input) {
        std::fprintf(stderr, "%s: %s\n", audio.c_str(), error.c_str());
        return 1;
      }
      // Read it all first: the timing is the decoder's alone.
      std::vector<float> samples;
      std::vector<float> block(65536);
      for (long got; (got = input->Read(block.data(), block.size())) > 0;)
        samples.insert(samples.end(), block.begin(), block.begin() + got);
      sampleRate = input->SampleRate();
      sampleCount = samples.size();
      start = CpuSeconds();
      // Blocks of 100 ms at 8 kHz, as a sound input hands them over.
      const auto decode = [&](auto& decoder) {
        constexpr std::size_t kBlock = 800;
        for (std::size_t i = 0; i < samples.size(); i += kBlock)
          decoder.Push(samples.data() + i, std::min(kBlock, samples.size() - i));
        decoder.Finish();
      };
      if (passband) {
        kirav::audio::PassbandDecoder decoder(sampleRate, {}, keep);
        decode(decoder);
      } else {
        kirav::audio::BeaconAudioDecoder decoder(sampleRate, {}, keep);
        decode(decoder);
      }
    }
    Score score;
    score.passes = 1;
    score.cpuSeconds = CpuSeconds() - start;
    score.audioSeconds = static_cast<double>(sampleCount) / sampleRate;
    const std::vector<std::string> keyed = Lines(dir / (pass.name + ".keyed"));
    const std::vector<std::string> nulls = Lines(dir / (pass.name + ".nulls"));
    score.keyed = static_cast<int>(keyed.size());
    std::string faults;
    ScoreRecords(keyed, ReadSpans(dir / (pass.name + ".spans")), nulls, lines, score, pass.name,
                 showFaults ? &faults : nullptr);
    if (!faults.empty()) std::fprintf(stderr, "%s", faults.c_str());
    ScorePeer(keyed, kirav::bench::ReadWhole(dir / (pass.name + ".multimon")), score);
    if (showLines) {
      std::string text;
      for (const std::string& k : keyed) text += "  keyed    " + k + "\n";
      for (const DecodedLine& line : lines) {
        char at[32];
        std::snprintf(at, sizeof at, "%7.1f s  ", line.seconds);
        text += at + line.text + "\n";
        if (!line.doubt.empty()) text += "           " + line.doubt + "\n";
      }
      std::fprintf(stderr, "== %s\n%s", pass.name.c_str(), text.c_str());
    }
    if (showPasses) PrintRow(pass.name, "", score, true);
    if (byCase.find(pass.kase) == byCase.end()) caseOrder.push_back(pass.kase);
    byCase[pass.kase][pass.level == "-" ? 0 : std::stoi(pass.level)] += score;
    byKase[pass.kase] += score;
    total += score;
  }
  if (showPasses) std::printf("\n");
  PrintHeader("case, level (dB in 500 Hz)", true);
  for (const std::string& kase : caseOrder) {
    for (const auto& [level, s] : byCase[kase]) {
      char label[96];
      std::snprintf(label, sizeof label, "%s %+d", kase.c_str(), level);
      PrintRow(
          s.keyed == 0 ? std::string(label) + " (" + std::to_string(s.passes) + " passes)" : label,
          s.keyed == 0 ? "no frame" : TargetExact(kase, level), s, true);
    }
  }
  // The targets: frames exact per group of cases and level, and the faults that must not be.
  const std::vector<std::string> steadyCases = {"standard", "spacing", "unixcw",   "morse",
                                                "chatter",  "pause",   "neighbour"};
  auto group = [&](const std::vector<std::string>& kases, int level) {
    Score s;
    for (const std::string& k : kases) {
      const auto at = byCase.find(k);
      if (at == byCase.end()) continue;
      const auto l = at->second.find(level);
      if (l != at->second.end()) s += l->second;
    }
    return s;
  };
  struct Target {
    std::string what;
    std::vector<std::string> kases;
    int level;
    int percent;
  };
  const std::vector<Target> targets = {
      {"no fading, any spacing, chatter, pauses", steadyCases, 6, 100},
      {"no fading, any spacing, chatter, pauses", steadyCases, 3, 98},
      {"no fading, any spacing, chatter, pauses", steadyCases, 0, 90},
      {"no fading, any spacing, chatter, pauses", steadyCases, -3, 50},
      {"drift up to 5 Hz/s, steps up to 300 Hz", {"drift", "steps"}, 6, 98},
      {"spin fading, 10 dB nulls every 11 s", {"spin10"}, 12, 90},
      {"a carrier or another station near the beacon", {"carrier-near", "station-near", "beside-recording"}, 6, 98},
      {"a carrier or another station near the beacon", {"carrier-near", "station-near", "beside-recording"}, 3, 90},
      {"IQ recording, uncorrected Doppler of a pass", {"iq-doppler"}, 6, 95},
  };
  std::printf(
      "\n| target | level | frames keyed | exact | target exact | wrong, unmarked | invented |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
  for (const Target& t : targets) {
    const Score s = group(t.kases, t.level);
    if (s.keyed == 0) continue;
    std::printf("| %s | %+d dB | %d | %d (%s) | %d %% | %d | %d |\n", t.what.c_str(), t.level,
                s.keyed, s.exact, Percent(s.exact, s.keyed).c_str(), t.percent, s.wrongUnmarked,
                s.invented);
  }
  if (byKase.count("spin20") != 0) {
    const Score& s = byKase["spin20"];
    std::printf(
        "| spin fading, 20 dB nulls: values keyed in a null marked | all | %d values | "
        "%d marked, %d right unmarked | every one marked or right | %d | |\n",
        s.nullValues, s.nullMarked, s.nullRight, s.nullWrongUnmarked);
  }
  Score negatives;
  for (const auto& [k, s] : byKase)
    if (s.keyed == 0) negatives += s;
  if (negatives.passes > 0)
    std::printf(
        "| no frame: noise, chatter alone, carrier, other satellites | all | 0 | | | | "
        "%d (target 0) |\n",
        negatives.invented);
  std::printf(
      "| wrong values shown as good, every case and level | all | %d | | | %d (target 0) "
      "| %d (target 0) |\n",
      total.keyed, total.wrongUnmarked, total.invented);
  std::printf(
      "\nAll: %d frames keyed in %d passes, %d exact, %d wrong and unmarked, %d invented; "
      "multimon-ng %d exact. Speed %.0f times real time (%.0f s of audio in %.1f s of CPU "
      "time).\n",
      total.keyed, total.passes, total.exact, total.wrongUnmarked, total.invented, total.peerExact,
      total.audioSeconds / std::max(1e-9, total.cpuSeconds), total.audioSeconds, total.cpuSeconds);
  return 0;
}
