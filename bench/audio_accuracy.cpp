// The audio decoder's accuracy on a corpus of synthesized passes (scripts/audio-corpus.sh):
// per pass and per signal-to-noise ratio, frames keyed, frames our decoder recovered exactly,
// our records with a wrong character that is not marked unsure, and frames recovered exactly
// from multimon-ng's text of the same audio after a plain split at each header. Also the
// decoding speed as a multiple of real time (one core).
//
// Usage: audio_accuracy DIR      (DIR holds NAME.wav, NAME.keyed and NAME.multimon)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decoding/audio/AudioInput.h"
#include "decoding/audio/BeaconAudioDecoder.h"

namespace {

namespace fs = std::filesystem;
using kirav::audio::DecodedLine;

std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\r' && c != '\n') out += c;
  return out;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Score {
  int keyed = 0, exact = 0, wrongUnmarked = 0, marked = 0, peerExact = 0;
  double audioSeconds = 0, cpuSeconds = 0;
  Score& operator+=(const Score& o) {
    keyed += o.keyed;
    exact += o.exact;
    wrongUnmarked += o.wrongUnmarked;
    marked += o.marked;
    peerExact += o.peerExact;
    audioSeconds += o.audioSeconds;
    cpuSeconds += o.cpuSeconds;
    return *this;
  }
};

// Our frames against the keyed ones. A frame matches the keyed frame of the same length with
// the fewest differences; it is wrong and unmarked when a differing character (or, without a
// match, any character after the header) has no '?' under it.
void ScoreFrames(const std::vector<DecodedLine>& frames, const std::vector<std::string>& keyed, Score& score) {
  std::vector<bool> used(keyed.size(), false);
  for (const DecodedLine& line : frames) {
    const std::string got = Squeezed(line.text);
    // Columns of the squeezed characters in the line.
    std::vector<std::size_t> column;
    for (std::size_t i = 0; i < line.text.size(); ++i)
      if (line.text[i] != ' ') column.push_back(i);
    auto marked = [&](std::size_t i) { return !line.doubt.empty() && line.doubt[column[i]] == '?'; };
    int best = -1;
    std::size_t bestDiff = 1000;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      const std::string want = Squeezed(keyed[k]);
      if (used[k] || want.size() != got.size()) continue;
      std::size_t diff = 0;
      for (std::size_t i = 0; i < want.size(); ++i) diff += want[i] != got[i];
      if (diff < bestDiff) {
        bestDiff = diff;
        best = static_cast<int>(k);
      }
    }
    if (!line.doubt.empty()) ++score.marked;
    if (best >= 0 && bestDiff <= got.size() / 3) {
      used[static_cast<std::size_t>(best)] = true;
      const std::string want = Squeezed(keyed[static_cast<std::size_t>(best)]);
      if (bestDiff == 0) {
        ++score.exact;
        continue;
      }
      for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i] && !marked(i)) {
          ++score.wrongUnmarked;
          break;
        }
      }
    } else {
      for (std::size_t i = 11; i < got.size(); ++i) {
        if (!marked(i)) {
          ++score.wrongUnmarked;
          break;
        }
      }
    }
  }
}

// multimon-ng prints a pass as one line: a frame is what stands between one header and the
// next blank-separated word that cannot belong to it; here, plainly, from each header to the
// next header or "VVV".
int PeerExact(const fs::path& path, const std::vector<std::string>& keyed) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  std::vector<std::string> found;
  std::size_t at = text.find("QZ7KTRKIRAV");
  while (at != std::string::npos) {
    std::size_t next = text.find("QZ7KTRKIRAV", at + 1);
    const std::size_t vvv = text.find("VVV", at);
    const std::size_t end = std::min(next, vvv);
    found.push_back(Squeezed(text.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    at = next;
  }
  int exact = 0;
  std::vector<bool> used(keyed.size(), false);
  for (const std::string& f : found) {
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      if (!used[k] && Squeezed(keyed[k]) == f) {
        used[k] = true;
        ++exact;
        break;
      }
    }
  }
  return exact;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> passes;
  for (const auto& entry : fs::directory_iterator(argv[1]))
    if (entry.path().extension() == ".wav") passes.push_back(entry.path());
  std::sort(passes.begin(), passes.end());
  std::map<std::string, Score, std::greater<>> bySnr, steady, fading;
  std::printf("| pass | frames keyed | exact (ours) | wrong and unmarked (ours) | frames marked unsure (ours) | exact (multimon-ng) | speed (x real time) |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
  for (const fs::path& wav : passes) {
    const std::string name = wav.stem().string();
    const std::vector<std::string> keyed = Lines(fs::path(wav).replace_extension(".keyed"));
    std::string error;
    auto input = kirav::audio::OpenAudioFile(wav.string(), error);
    if (!input) {
      std::fprintf(stderr, "%s: %s\n", wav.c_str(), error.c_str());
      return 1;
    }
    // Read it all first: the timing is the decoder's alone.
    std::vector<float> samples;
    std::vector<float> block(65536);
    for (long got; (got = input->Read(block.data(), block.size())) > 0;)
      samples.insert(samples.end(), block.begin(), block.begin() + got);
    std::vector<DecodedLine> frames;
    const auto start = std::chrono::steady_clock::now();
    kirav::audio::BeaconAudioDecoder decoder(input->SampleRate(), {}, [&](const DecodedLine& line) {
      if (line.frame) frames.push_back(line);
    });
    for (std::size_t i = 0; i < samples.size(); i += 800)
      decoder.Push(samples.data() + i, std::min<std::size_t>(800, samples.size() - i));
    decoder.Finish();
    Score score;
    score.cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    score.audioSeconds = static_cast<double>(samples.size()) / input->SampleRate();
    score.keyed = static_cast<int>(keyed.size());
    ScoreFrames(frames, keyed, score);
    score.peerExact = PeerExact(fs::path(wav).replace_extension(".multimon"), keyed);
    std::printf("| %s | %d | %d | %d | %d | %d | %.0f |\n", name.c_str(), score.keyed, score.exact,
                score.wrongUnmarked, score.marked, score.peerExact, score.audioSeconds / score.cpuSeconds);
    bySnr[name.substr(3, 3)] += score;
    (name.find("fading") != std::string::npos ? fading : steady)[name.substr(3, 3)] += score;
  }
  std::printf("\n| SNR in 500 Hz | frames keyed | exact (ours) | wrong and unmarked (ours) | exact (multimon-ng) | speed (x real time) | exact without fading | exact with fading |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  Score total;
  for (const auto& [snr, s] : bySnr) {
    const Score& a = steady[snr];
    const Score& b = fading[snr];
    std::printf("| %s dB | %d | %d (%.0f %%) | %d | %d (%.0f %%) | %.0f | %d / %d | %d / %d |\n", snr.c_str(), s.keyed,
                s.exact, 100.0 * s.exact / std::max(1, s.keyed), s.wrongUnmarked, s.peerExact,
                100.0 * s.peerExact / std::max(1, s.keyed), s.audioSeconds / s.cpuSeconds, a.exact, a.keyed,
                b.exact, b.keyed);
    total += s;
  }
  std::printf("| all | %d | %d | %d | %d | %.0f | | |\n", total.keyed, total.exact, total.wrongUnmarked,
              total.peerExact, total.audioSeconds / total.cpuSeconds);
  return 0;
}
