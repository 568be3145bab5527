// The corpus benchmark: per synthesized pass and in total, the frames keyed, the frames
// recovered exactly from the decoder's raw text with the line breaker (--split), the same
// from the text broken by hand before every whole header, and the records with a wrong value
// left unmarked. With --check it exits 1 when the line breaker recovers less than
// hand-breaking in some pass, or when more wrong values stay unmarked than --allow-unmarked N
// (default 0) lets through.
//
// Usage: bench_corpus [--check] [--allow-unmarked N] [CORPUS_FOLDER]
//        (default folder: the repository's tests/data/corpus)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CorpusScore.h"

int main(int argc, char** argv) {
  bool check = false;
  int allowUnmarked = 0;
  std::filesystem::path folder = KIRAV_CORPUS;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--allow-unmarked") == 0 && i + 1 < argc) {
      allowUnmarked = std::atoi(argv[++i]);
    } else {
      folder = argv[i];
    }
  }
  const auto passes = kirav::bench::ReadCorpus(folder);
  if (passes.empty()) {
    std::fprintf(stderr, "bench_corpus: no passes in %s\n", folder.c_str());
    return 2;
  }
  std::printf(
      "| pass | keying | frames keyed | exact, raw text | exact, --split | exact, hand-broken |"
      " wrong unmarked, --split | wrong unmarked, hand-broken | doubtful records, --split |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  kirav::bench::PassScore total;
  bool met = true;
  for (const auto& pass : passes) {
    const auto s = kirav::bench::ScorePass(pass);
    std::printf("| %s | %s | %d | %d | %d | %d | %d | %d | %d of %d |\n", pass.name.c_str(),
                pass.settings.c_str(), s.split.keyed, s.raw.exact, s.split.exact, s.hand.exact,
                s.split.wrongUnmarked, s.hand.wrongUnmarked, s.split.doubtfulRecords,
                s.split.records);
    if (s.split.exact < s.hand.exact) met = false;
    total.raw += s.raw;
    total.split += s.split;
    total.hand += s.hand;
  }
  std::printf("| total | | %d | %d | %d | %d | %d | %d | %d of %d |\n", total.split.keyed,
              total.raw.exact, total.split.exact, total.hand.exact, total.split.wrongUnmarked,
              total.hand.wrongUnmarked, total.split.doubtfulRecords, total.split.records);
  std::printf("\nrecords marked doubtful although every value is right (--split): %d\n",
              total.split.doubtfulButRight);
  if (total.split.wrongUnmarked > allowUnmarked) met = false;
  if (check) {
    std::printf("targets %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
  }
  return 0;
}
