#pragma once
// Scoring decoded beacon passes against what was keyed: the corpus of tests/data/corpus
// (scripts/corpus/make-corpus.sh), read by the corpus benchmark and its check.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decoding/BeaconDecoder.h"
#include "decoding/LineBreaker.h"
#include "decoding/RecordTable.h"

namespace kirav::bench {

struct Pass {
  std::string name;
  std::string settings;  // speed, tone, noise and fading, as the manifest gives them
  std::string keyed;     // the text keyed, a frame or chatter per line
  std::string decoded;   // the CW decoder's text
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

// The passes named in the folder's passes.txt, in its order.
inline std::vector<Pass> ReadCorpus(const std::filesystem::path& folder) {
  std::vector<Pass> passes;
  std::istringstream manifest(ReadWhole(folder / "passes.txt"));
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, wpm, tone, snr, fading;
    fields >> name >> wpm >> tone >> snr >> fading;
    Pass pass;
    pass.name = name;
    pass.settings =
        wpm + " WPM, " + snr + " dB" + (fading != "0" ? ", fading " + fading + " s" : "");
    pass.keyed = ReadWhole(folder / (name + ".keyed.txt"));
    pass.decoded = ReadWhole(folder / (name + ".decoded.txt"));
    passes.push_back(std::move(pass));
  }
  return passes;
}

// What an operator does by hand: a line break before every header seen whole in the text.
inline std::string HandBroken(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(kBeaconHeader, at);
    if (next == std::string::npos) break;
    out.append(text, at, next - at);
    if (next > 0) out += '\n';
    out.append(kBeaconHeader);
    at = next + kBeaconHeader.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

inline std::vector<TelemetryRecord> Decode(const std::string& text) {
  RecordTable table;
  DecodeBeaconText(text, table);
  std::vector<TelemetryRecord> out;
  for (int r = 1; r <= table.FrameCount(); ++r) out.push_back(*table.Record(r));
  return out;
}

inline bool SameValues(const TelemetryRecord& a, const TelemetryRecord& b) {
  return a.mode == b.mode && a.values == b.values;
}

struct Score {
  int keyed = 0;
  int exact = 0;          // keyed frames some record gives exactly
  int wrongUnmarked = 0;  // records with a wrong value not marked doubtful
  int records = 0;
  int doubtfulRecords = 0;
  int doubtfulButRight = 0;  // records marked doubtful whose values are all right

  Score& operator+=(const Score& o) {
    keyed += o.keyed;
    exact += o.exact;
    wrongUnmarked += o.wrongUnmarked;
    records += o.records;
    doubtfulRecords += o.doubtfulRecords;
    doubtfulButRight += o.doubtfulButRight;
    return *this;
  }
};

// Each record is compared with the keyed frame it agrees with most (its satellite time and
// values); a channel that differs from it and is not marked doubtful is a wrong value left
// unmarked.
inline Score ScoreRecords(const std::vector<TelemetryRecord>& expected,
                          const std::vector<TelemetryRecord>& got) {
  Score score;
  score.keyed = static_cast<int>(expected.size());
  score.records = static_cast<int>(got.size());
  std::vector<bool> found(expected.size(), false);
  for (const TelemetryRecord& record : got) {
    int best = -1;
    int bestAgree = -1;
    for (std::size_t e = 0; e < expected.size(); ++e) {
      int agree = expected[e].mode == record.mode ? 1 : 0;
      for (std::size_t c = 0; c < record.values.size(); ++c)
        agree += expected[e].values[c] == record.values[c];
      if (agree > bestAgree) {
        bestAgree = agree;
        best = static_cast<int>(e);
      }
    }
    const bool right = best >= 0 && SameValues(expected[static_cast<std::size_t>(best)], record);
    if (right) found[static_cast<std::size_t>(best)] = true;
    if (record.doubtful != 0) ++score.doubtfulRecords;
    if (right && record.doubtful != 0) ++score.doubtfulButRight;
    if (right) continue;
    bool unmarked = best < 0;
    for (ChannelIndex c = 0; c < kChannelCount && best >= 0; ++c) {
      const auto at = static_cast<std::size_t>(c);
      if (record.values[at] != expected[static_cast<std::size_t>(best)].values[at] &&
          !record.IsDoubtful(c)) {
        unmarked = true;
      }
    }
    // A mode read wrong leaves every value in the wrong place.
    if (expected.size() > 0 && record.mode != expected[static_cast<std::size_t>(best)].mode &&
        record.doubtful == 0) {
      unmarked = true;
    }
    if (unmarked) ++score.wrongUnmarked;
  }
  score.exact = static_cast<int>(std::count(found.begin(), found.end(), true));
  return score;
}

struct PassScore {
  Score raw;    // the decoder's text as it stands
  Score split;  // the same after the line breaker
  Score hand;   // broken by hand before every whole header
};

inline PassScore ScorePass(const Pass& pass) {
  const std::vector<TelemetryRecord> expected = Decode(pass.keyed);
  return {ScoreRecords(expected, Decode(pass.decoded)),
          ScoreRecords(expected, Decode(BreakLinesAtHeaders(pass.decoded))),
          ScoreRecords(expected, Decode(HandBroken(pass.decoded)))};
}

}  // namespace kirav::bench
