#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/text_rows.h"

namespace output {
namespace {

// Rows of texts of every length around the blocks' size (1 MiB): each cell
// reads back as it was added, in its row and column.
TEST(TextRows, CellsReadBackAcrossBlocks) {
  const size_t kMiB = size_t{1} << 20;
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // the cells' lengths, row after row of three
  } cases[] = {
      {"empty cells only", {0, 0, 0, 0, 0, 0}},
      {"short cells", {1, 0, 5, 16, 2, 0}},
      {"a cell that fills its block to the byte", {kMiB, 0, 1, 0, 3, 0}},
      {"a cell that no longer fits where the block has room", {kMiB - 10, 11, 0, 10, 0, 0}},
      {"cells over half a block each", {kMiB / 2 + 1, kMiB / 2 + 1, kMiB / 2 + 1, 0, 0, 7}},
      {"a cell longer than a block, short ones around it", {3, 3 * kMiB, 4, 0, 2 * kMiB + 5, 0}},
      {"empty cells between long ones", {0, kMiB + 1, 0, 0, kMiB + 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextRows rows(3);
    std::vector<std::string> texts;
    for (size_t i = 0; i < c.sizes.size(); ++i) texts.emplace_back(c.sizes[i], static_cast<char>('a' + i % 26));
    for (size_t r = 0; r * 3 < texts.size(); ++r) rows.Add({texts[r * 3], texts[r * 3 + 1], texts[r * 3 + 2]});
    ASSERT_EQ(rows.size(), texts.size() / 3);
    size_t total = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(rows.At(i / 3, i % 3), texts[i]) << "cell " << i;
      total += texts[i].size();
    }
    EXPECT_GE(rows.Bytes(), total + texts.size() * 8);
  }
}

TEST(TextRows, ShortRowsGetEmptyCells) {
  TextRows rows(4);
  EXPECT_TRUE(rows.empty());
  rows.Add({"a", "b"});
  rows.Add({});
  rows.Add({"w", "x", "y", "z"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.At(0, 0), "a");
  EXPECT_EQ(rows.At(0, 1), "b");
  EXPECT_EQ(rows.At(0, 3), "");
  EXPECT_EQ(rows.At(1, 2), "");
  EXPECT_EQ(rows.At(2, 0), "w");
  EXPECT_EQ(rows.At(2, 3), "z");
}

// Rows let go of from a count on, then rows added after them: the rows kept
// and the new ones read back, the room of the texts let go of used again.
TEST(TextRows, DroppedRowsMakeRoomForNewOnes) {
  const size_t kMiB = size_t{1} << 20;
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // the first cell of each row; the second is "x"
    size_t keep;
  } cases[] = {
      {"all of them", {5, 7, 9}, 0},
      {"none", {5, 7, 9}, 3},
      {"more than there are", {5, 7}, 9},
      {"within a block", {5, 7, 9}, 1},
      {"at the end of a full block", {kMiB - 1, 10, 10}, 1},
      {"across blocks", {kMiB / 2, kMiB / 2 + 1, 3 * kMiB, 4}, 1},
      {"after empty cells", {0, 0, kMiB + 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextRows rows(2);
    std::vector<std::string> texts;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      texts.emplace_back(c.sizes[i], static_cast<char>('a' + i));
      rows.Add({texts.back(), "x"});
    }
    const size_t before = rows.Bytes();
    rows.DropTo(c.keep);
    const size_t kept = std::min(c.keep, texts.size());
    ASSERT_EQ(rows.size(), kept);
    texts.resize(kept);
    // The same rows again: no more memory than before.
    for (size_t i = kept; i < c.sizes.size(); ++i) {
      texts.emplace_back(c.sizes[i], static_cast<char>('A' + i));
      rows.Add({texts.back(), "x"});
    }
    EXPECT_LE(rows.Bytes(), before);
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t r = 0; r < texts.size(); ++r) {
      EXPECT_EQ(rows.At(r, 0), texts[r]) << "row " << r;
      EXPECT_EQ(rows.At(r, 1), "x") << "row " << r;
    }
  }
}

struct Pair {
  std::string first;
  std::string second;
};

TEST(TextRows, ItemsByTheirFields) {
  constexpr TextFields<Pair, 2> kFields = {&Pair::second, &Pair::first};
  TextRows rows(kFields.size());
  AddItem(rows, Pair{"one", "two"}, kFields);
  AddItem(rows, Pair{"", "中文"}, kFields);
  EXPECT_EQ(rows.At(0, 0), "two");
  const Pair back = ItemAt(rows, 1, kFields);
  EXPECT_EQ(back.first, "");
  EXPECT_EQ(back.second, "中文");
}

}  // namespace
}  // namespace output
