// The audio decoder on a table of synthesized passes, no audio files: keyers with other
// spacing, call-sign chatter and pauses, tone drift and steps, spin and Rayleigh fading, each
// at several signal-to-noise ratios and speeds. Per condition and ratio: frames keyed, frames
// read exactly and unmarked, frames with a value wrong and left unmarked (a field whose
// characters differ from what was keyed with no '?' under any of them), and frames that match
// no keyed frame (another length, or a third of the characters wrong; printed on standard
// error). Also frames from keying that holds none: noise, chatter, a
// carrier and another beacon's CW text.
//
// Usage: audio_cases [SEEDS [NAME]]   (default 2 passes per condition and ratio; NAME: only
// the conditions whose name holds it)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CwSynth.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/BeaconAudioDecoder.h"

namespace {

using kirav::audio::DecodedLine;
using kirav::test::CwSignal;
using kirav::test::FrameBlanks;

struct Condition {
  const char* name;
  FrameBlanks blanks = FrameBlanks::kGrouped;
  double letterGap = 3, wordGap = 7;
  const char* before = "VVV DE QB8XR\n";  // before each frame
  double pauseSeconds = 0;
  double driftHzPerSecond = 0, stepHz = 0;
  double spinDb = 0, spinPeriod = 11, rayleighHz = 0;
};

struct Score {
  int keyed = 0, exact = 0, wrongUnmarked = 0, invented = 0;
};

// Feeds the whole signal in one Push and then calls Finish, so lines still pending at the end are
// also delivered. Only lines with the frame flag set are kept.
std::vector<DecodedLine> Decode(const std::vector<float>& samples, double rate) {
  std::vector<DecodedLine> lines;
  kirav::audio::BeaconAudioDecoder decoder(rate, {}, [&](const DecodedLine& l) {
    if (l.frame) lines.push_back(l);
  });
  decoder.Push(samples.data(), samples.size());
  decoder.Finish();
  return lines;
}

// Each decoded frame is matched greedily against the keyed frames that are still unused and whose
// squeezed length is the same. The match is the one with the fewest differing characters, and the
// first keyed frame wins a tie because the comparison is strict.
void ScoreFrames(const std::vector<DecodedLine>& frames, const std::vector<std::string>& keyed,
                 Score& score) {
  score.keyed += static_cast<int>(keyed.size());
  std::vector<bool> used(keyed.size(), false);
  for (const DecodedLine& line : frames) {
    const std::string got = kirav::test::Squeezed(line.text);
    // Column lists where the non-blank characters of line.text sit, so marked(i) can read the
    // doubt mark of the i-th of them.
    std::vector<std::size_t> column;
    for (std::size_t i = 0; i < line.text.size(); ++i)
      if (line.text[i] != ' ') column.push_back(i);
    auto marked = [&](std::size_t i) {
      return !line.doubt.empty() && line.doubt[column[i]] == '?';
    };
    int best = -1;
    // Starting at got.size() means a candidate that differs in every character never becomes best.
    // An empty frame keeps best at -1 and is counted as invented.
    std::size_t bestDiff = got.size();
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      const std::string want = kirav::test::Squeezed(keyed[k]);
      if (used[k] || want.size() != got.size()) continue;
      std::size_t diff = 0;
      for (std::size_t i = 0; i < want.size(); ++i) diff += want[i] != got[i];
      if (diff < bestDiff) {
        bestDiff = diff;
        best = static_cast<int>(k);
      }
    }
    // Integer division sets the limit. A 30-character frame may differ in up to 10 places; at 11
    // differences it counts as invented.
    if (best < 0 || bestDiff > got.size() / 3) {
      ++score.invented;
      std::fprintf(stderr, "matches no keyed frame:\n  %s\n  %s\n", line.text.c_str(),
                   line.doubt.c_str());
      continue;
    }
    // Marking the keyed frame used means a second decode of the same frame cannot claim it. Unless
    // another keyed frame fits, that second decode is counted as invented.
    used[static_cast<std::size_t>(best)] = true;
    const std::string want = kirav::test::Squeezed(keyed[static_cast<std::size_t>(best)]);
    // A frame with every character right still misses exact if its doubt line is not empty.
    if (bestDiff == 0 && line.doubt.empty()) {
      ++score.exact;
    } else {
      std::fprintf(stderr, "not exact:\n  %s\n  %s\n  %s\n", want.c_str(), line.text.c_str(),
                   line.doubt.c_str());
    }
    // The layout comes from the keyed digits at squeezed positions 11 and 12, so a misread mode
    // digit does not change which fields get checked. Position 12 itself is checked just below,
    // and field starts are 1-based.
    const kirav::ModeLayout* layout = kirav::LayoutOfModeDigits(want[11], want[12]);
    bool wrong = (want[12] != got[12] && !marked(12));
    for (const kirav::FieldPlace& f : layout->fields) {
      bool differs = false, anyMark = false;
      for (int i = f.first - 1; i < f.first - 1 + f.width; ++i) {
        differs = differs || want[static_cast<std::size_t>(i)] != got[static_cast<std::size_t>(i)];
        anyMark = anyMark || marked(static_cast<std::size_t>(i));
      }
      // A field is wrong only when it differs from the keyed field and none of its characters
      // carries a '?'.
      wrong = wrong || (differs && !anyMark);
    }
    if (wrong) {
      ++score.wrongUnmarked;
      std::fprintf(stderr, "unmarked:\n  %s\n  %s\n  %s\n", want.c_str(), line.text.c_str(),
                   line.doubt.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 2;
  const std::string only = argc > 2 ? argv[2] : "";
  const std::vector<Condition> conditions = {
      {"standard groups"},
      {"every field apart", FrameBlanks::kEveryField},
      {"compact", FrameBlanks::kNone},
      {"random blanks, 10-dot words", FrameBlanks::kRandomFields, 3, 10},
      {"5-dot letters, 14-dot words", FrameBlanks::kEveryField, 5, 14},
      {"4-dot letters, 5-dot words", FrameBlanks::kGrouped, 4, 5},
      {"DE QZ7KTR right before", FrameBlanks::kGrouped, 3, 7, "VVV DE QZ7KTR "},
      {"chatter, 3 s pause", FrameBlanks::kGrouped, 3, 7, "VVV DE QZ7KTR K\n", 3},
      {"drift 1 Hz/s", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 1},
      {"drift 5 Hz/s", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 5},
      {"300 Hz step", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 0, 300},
      {"spin 10 dB / 11 s", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 0, 0, 10, 11},
      {"spin 20 dB / 4 s", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 0, 0, 20, 4},
      {"Rayleigh 0.5 Hz", FrameBlanks::kGrouped, 3, 7, "VVV DE QB8XR\n", 0, 0, 0, 0, 11, 0.5},
  };
  // The order must match the table header's columns.
  const double snrs[] = {12, 6, 3, 0, -3};
  const double speeds[] = {15, 20, 25, 30};
  std::printf(
      "| condition | +12 dB | +6 dB | +3 dB | 0 dB | -3 dB | wrong unmarked | invented |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Condition& c : conditions) {
    // With no NAME argument, only is empty and find matches at position 0, so every condition
    // runs.
    if (std::string(c.name).find(only) == std::string::npos) continue;
    std::printf("| %s |", c.name);
    Score total;
    for (double snr : snrs) {
      Score s;
      for (int seed = 0; seed < seeds; ++seed) {
        // Each seed and ratio gets its own frames. For example, seed 1 at -3 dB gives 1000 + 7 × 7
        // = 1049.
        std::mt19937 random(static_cast<std::uint32_t>(1000 * seed + 7 * (snr + 10)));
        std::vector<std::string> keyed;
        CwSignal signal;
        // One pass keys three frames, of modes 2, 4 and 8, each preceded by the condition's text,
        // and the pass ends on VVV.
        for (char mode : {'2', '4', '8'}) {
          keyed.push_back(kirav::test::RandomFrame(mode, random, c.blanks));
          signal.text += std::string(c.before) + keyed.back() + "\n";
        }
        signal.text += "VVV";
        // Seed and ratio together choose the speed. Seed 0 at +12 dB gives index 22 % 4 = 2, which
        // is 25 WPM; seed 1 at -3 dB gives 8 % 4 = 0, which is 15 WPM.
        signal.wpm = speeds[static_cast<std::size_t>(seed + static_cast<int>(snr + 10)) % 4];
        signal.toneHz = 600 + 100 * seed;
        signal.snrDb = snr;
        signal.seed = static_cast<std::uint32_t>(seed + 1);
        signal.letterGapDots = c.letterGap;
        signal.wordGapDots = c.wordGap;
        signal.pauseSeconds = c.pauseSeconds;
        signal.toneDriftHzPerSecond = c.driftHzPerSecond;
        // A tone step is added only for conditions that set one.
        if (c.stepHz != 0) signal.toneSteps = {{25, c.stepHz}};
        signal.spinNullDepthDb = c.spinDb;
        signal.spinPeriodSeconds = c.spinPeriod;
        signal.rayleighDopplerHz = c.rayleighHz;
        // Odd seeds key with a restarted phase and even seeds with a continuous one.
        signal.phase = seed % 2 ? CwSignal::Phase::Restarted : CwSignal::Phase::Continuous;
        ScoreFrames(Decode(kirav::test::SynthesizeCw(signal), signal.sampleRate), keyed, s);
      }
      // Only exact over keyed is shown per ratio. Unmarked and invented frames are summed across
      // all ratios into the last two columns.
      std::printf(" %d/%d |", s.exact, s.keyed);
      total.wrongUnmarked += s.wrongUnmarked;
      total.invented += s.invented;
    }
    std::printf(" %d | %d |\n", total.wrongUnmarked, total.invented);
    std::fflush(stdout);
  }
  // Keying that holds no frame.
  int falseFrames = 0;
  // The empty text, given 300 seconds of lead, tests noise alone.
  for (const char* text :
       {"", "CQ CQ DE QZ7KTR QZ7KTR K\nDE QZ7KTR QZ7KTR KIRAV K\nQZ7KTR QZ7KTR\n",
        "CQ CQ DE W1AW W1AW K\nRST 599 599 TNX QSO 73\n", "HI HI DE UPM8 UPM8 1234 5678 9ABC\n"}) {
    for (int seed = 0; seed < seeds; ++seed) {
      CwSignal signal;
      signal.text = std::string(text) + text + text;
      // Seed 0 runs at 6 dB, seed 1 at 12 dB, and so on.
      signal.snrDb = 6 + 6 * seed;
      signal.seed = static_cast<std::uint32_t>(seed + 1);
      if (signal.text.empty()) signal.leadSeconds = 300;
      // Every frame decoded from this keying is counted as false.
      falseFrames += static_cast<int>(Decode(kirav::test::SynthesizeCw(signal), 8000).size());
    }
  }
  std::printf("\nFrames from noise, call-sign chatter and other CW: %d\n", falseFrames);
}
