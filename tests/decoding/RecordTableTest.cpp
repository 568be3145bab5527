/*
 * Checks how RecordTable is addressed and grown. From the start, records 1 to 100 and channels 0
 * to 18 can be read and written even with no frames counted. Once the frame count passes 100, the
 * addressable records follow it up to kMaxFrameCount (32767). Reset brings back a frame count of
 * 0, a size of 100 and zeroed values and modes.
 */
#include <gtest/gtest.h>

#include "decoding/RecordTable.h"

namespace kirav {
namespace {

TEST(RecordTable, HoldsRecordsOneToHundredFromTheStart) {
  RecordTable table;
  EXPECT_EQ(table.FrameCount(), 0);
  EXPECT_EQ(table.ReadChannel(1, 0), 0.0);
  EXPECT_EQ(table.ReadChannel(100, 18), 0.0);
  // Records are numbered from 1, and an empty table stops at 100, so record 0, record 101, channel
  // 19 and channel -1 all read as nullopt and refuse stores.
  EXPECT_EQ(table.ReadChannel(0, 0), std::nullopt);
  EXPECT_EQ(table.ReadChannel(101, 0), std::nullopt);
  EXPECT_EQ(table.ReadChannel(1, 19), std::nullopt);
  EXPECT_EQ(table.ReadChannel(1, -1), std::nullopt);
  EXPECT_FALSE(table.StoreChannel(0, 0, 1.0));
  EXPECT_FALSE(table.StoreChannel(101, 0, 1.0));
  EXPECT_FALSE(table.StoreChannel(1, 19, 1.0));
  EXPECT_TRUE(table.StoreChannel(100, 18, 2.5));
  EXPECT_EQ(table.ReadChannel(100, 18), 2.5);
}

TEST(RecordTable, GrowsWithTheFrameCountUpToItsLimit) {
  RecordTable table;
  // After 101 increments, record 101 exists but 102 does not: beyond 100 records, the size tracks
  // the frame count.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(table.IncrementFrameCount());
  EXPECT_EQ(table.FrameCount(), 101);
  EXPECT_TRUE(table.StoreChannel(101, 3, 7.0));
  EXPECT_EQ(table.ReadChannel(101, 3), 7.0);
  EXPECT_EQ(table.ReadChannel(102, 3), std::nullopt);

  while (table.FrameCount() < RecordTable::kMaxFrameCount) ASSERT_TRUE(table.IncrementFrameCount());
  // At 32767 frames a further increment returns false and leaves the count where it was.
  EXPECT_FALSE(table.IncrementFrameCount());
  EXPECT_EQ(table.FrameCount(), 32767);
  EXPECT_EQ(table.Size(), 32767);
  EXPECT_EQ(table.ReadChannel(32767, 0), 0.0);
  EXPECT_EQ(table.ReadChannel(32768, 0), std::nullopt);
}

TEST(RecordTable, ResetReturnsToTheStateAtStart) {
  RecordTable table;
  for (int i = 0; i < 150; ++i) table.IncrementFrameCount();
  table.StoreChannel(5, 0, 9.0);
  table.SetMode(5, 2);
  table.Reset();
  EXPECT_EQ(table.FrameCount(), 0);
  // The size drops back to 100 even though 150 frames had grown it, so record 101 is out of range
  // again.
  EXPECT_EQ(table.Size(), 100);
  EXPECT_EQ(table.ReadChannel(5, 0), 0.0);
  EXPECT_EQ(table.Mode(5), 0);
  EXPECT_EQ(table.ReadChannel(101, 0), std::nullopt);
}

}  // namespace
}  // namespace kirav
