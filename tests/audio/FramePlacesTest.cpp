// Where a decided frame's characters stand: sure wherever the keying before them counts their
// places, in doubt after a stretch too weak to count its characters, however clean they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "KeyedTicks.h"
#include "decoding/BeaconFormat.h"
#include "decoding/audio/FrameLattice.h"
#include "decoding/audio/FramePlaces.h"
#include "decoding/audio/FrameSlots.h"
#include "decoding/audio/HeaderSearch.h"
#include "decoding/audio/MorseCode.h"

namespace kirav::audio {
namespace {

constexpr std::string_view kFrame = "QZ7KTRKIRAV 04 10B36EAA 7C F516219700 BE11 9082 E33D E9DD";
constexpr double kDot = 60;  // ticks, 20 WPM
// A place decided by less than this is in doubt (the decoder's line): another count of
// characters fits the keying before it better. A sure one is decided by some nats.
constexpr double kInDoubt = 0, kSure = 10;

TEST(FramePlaces, SureUntilAStretchTooWeakToCountThenInDoubtToTheEnd) {
  // The reset counters' "219700" keyed into a null (nothing of it left), or not. In the null
  // the lattice reads short characters fitted to the noise, more of them than were keyed, and
  // ends the frame a field early: the characters after it are read cleanly and stand a field
  // or more from their own places, the last field keyed never read.
  const std::size_t from = kFrame.find("219700"), to = from + 6;
  std::size_t before = 0, after = 0;  // among the characters after the header
  for (std::size_t i = kBeaconHeader.size(); i < to; ++i) {
    if (kFrame[i] == ' ') continue;
    before += i < from ? 1 : 0;
    ++after;
  }
  std::string keyed(kFrame.substr(kBeaconHeader.size()));
  std::erase(keyed, ' ');
  const struct {
    const char* what;
    double nullGain;
  } cases[] = {{"clean", 1}, {"a null over six characters", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Keying k;
    k.dotTicks = kDot;
    k.noise = 1;  // a dot 15 dB over the noise of its sum
    k.nullFrom = static_cast<double>(test::StartDot(kFrame, from));
    k.nullTo = static_cast<double>(test::StartDot(kFrame, to));
    k.nullGain = c.nullGain;
    const TickHistory ticks = test::KeyedTicks(kFrame, k, 50);
    const HeaderTemplate header = MakeHeaderTemplate(3);
    FrameSlots slots;
    slots.Prepare(ticks, 0, kDot, header, {}, false, 0);
    FrameLattice lattice;
    lattice.SetGaps(3);
    const FrameDecode d =
        lattice.DecodeMode('4', slots, static_cast<int>(std::lround(4 * header.units)), false);
    const std::vector<double> places = PlaceMargins(d);
    const std::vector<const LatticeNode*> path = FrameLattice::BestPath(d);
    ASSERT_EQ(places.size(), keyed.size());
    ASSERT_EQ(path.size(), keyed.size());
    // Characters read wrong after the null (those in it are the lattice's own margins' to mark).
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      wrong += i >= after && path[i]->character != keyed[i] ? 1 : 0;
      if (i < (c.nullGain < 1 ? before : places.size())) {
        EXPECT_GT(places[i], kSure) << "character " << i;
      } else if (i >= after) {
        EXPECT_LT(places[i], kInDoubt) << "character " << i;
      }
    }
    if (c.nullGain < 1) {
      EXPECT_GT(2 * wrong, places.size() - after) << "the fields after the null read in place";
    } else {
      EXPECT_EQ(wrong, 0u);
    }
  }
}

}  // namespace
}  // namespace kirav::audio
