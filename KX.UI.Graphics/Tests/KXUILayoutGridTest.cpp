// The layout grid over a list of test items: column and row sizing, free
// space by weight, fixed sizes, alignment, the ratio-controlled cell, and the
// cell areas of the last layout.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KXTestText.h"
#include "KXUILayoutGrid.h"

namespace {

struct Item {
  std::string name;
  KXVector2 size;
  bool visible = true;
  // Height for a width, when the item wraps like text; else size.y.
  std::function<KXFloat(KXFloat)> heightFor;
  KXRect placed;
  int placements = 0;
  std::function<void()> onPlaced;
};

}  // namespace

template <>
struct KXUILayoutGridItem<Item> {
  static KXString GetName(Item const& i) { return KXTest::FromUtf8(i.name); }
  static int IsVisible(Item const& i) { return i.visible; }
  static KXVector2 GetSize(Item const& i) { return i.size; }
  static KXVector2 GetSize(Item const& i, KXFloat width) {
    return {i.size.x, i.heightFor ? i.heightFor(width) : i.size.y};
  }
  static void SetRect(Item& i, KXRect const& r) {
    i.placed = r;
    ++i.placements;
    if (i.onPlaced) i.onPlaced();
  }
};

namespace {

using Grid = KXTUILayoutGrid<Item>;
using M = KXUILayoutGrid::Margins;

KXString Name(char const* n) { return KXTest::FromUtf8(n); }

Item MakeItem(char const* name, KXFloat w, KXFloat h) {
  Item i;
  i.name = name;
  i.size = {w, h};
  return i;
}

// Items a (w0 × 20) and b (w1 × 20) in cells (0, 0) and (1, 0).
KXTList<Item> SideBySide(Grid& grid, KXFloat w0, KXFloat w1) {
  grid.Set(Name("a"), 0, 0, 0, 1, 1, M());
  grid.Set(Name("b"), 0, 1, 0, 1, 1, M());
  KXTList<Item> items;
  items.Add(MakeItem("a", w0, 20));
  items.Add(MakeItem("b", w1, 20));
  return items;
}

KXTList<KXFloat> Widths(KXUILayoutGrid const& grid) {
  KXTList<KXFloat> columns, rows;
  KXInteger c, r;
  grid.GetColumnsAndRows(columns, c, rows, r);
  return columns;
}

}  // namespace

TEST(KXUILayoutGridTest, TwoItemsSideBySideGetTheirWidthsWithGapsAndInsets) {
  Grid grid;
  KXTList<Item> items = SideBySide(grid, 50, 30);

  KXUILayoutGrid::Grid g;
  ASSERT_EQ(grid.BuildGrid(&items, items.count, g), 0);
  ASSERT_EQ(grid.FillGrid(nullptr, nullptr, &items, items.count, g), 0);
  ASSERT_EQ(g.columnCount, 2);
  EXPECT_EQ(g.columnWidths[0], 53);
  EXPECT_EQ(g.columnWidths[1], 33);
  EXPECT_EQ(g.rowHeights[0], 20);

  ASSERT_EQ(grid.Layout(items, KXRect(0, 0, 200, 100)), 0);
  EXPECT_EQ(items[0].placed, KXRect(6, 6, 56, 26));
  EXPECT_EQ(items[1].placed, KXRect(62, 6, 92, 26));

  KXTList<KXFloat> widths = Widths(grid);
  EXPECT_EQ(widths[0], 59);  // 53 and the left inset
  EXPECT_EQ(widths[1], 39);  // 33 and the right inset
  EXPECT_EQ(grid.GetCellArea(0, 0, 1, 1), KXRect(3, 3, 59, 29));
  EXPECT_EQ(grid.GetCellArea(1, 0, 1, 1), KXRect(59, 3, 95, 29));

  KXVector2 natural;
  ASSERT_EQ(grid.GetMinSize(items, natural), 0);
  EXPECT_EQ(natural, KXVector2(98, 32));
}

TEST(KXUILayoutGridTest, FreeWidthGoesToWeightedColumnsAndFixedSizesWin) {
  struct Case {
    KXFloat weight0, weight1, fixed1;
    KXFloat width0, width1;
  } const cases[] = {
      {1, 1, -1, 104, 84},  // 188 available, 86 used: 51 more each
      {0, 0, -1, 53, 33},   // no weights: free space stays on the right
      {1, 3, -1, 78.5f, 109.5f},
      {0, 0, 100, 53, 100},  // fixed size, whatever the item needs
      {1, 0, 100, 88, 100},  // the weighted column takes what the fixed one leaves
  };
  for (Case const& c : cases) {
    Grid grid;
    KXTList<Item> items = SideBySide(grid, 50, 30);
    grid.SetColumn(0, c.weight0);
    grid.SetColumn(1, c.weight1);
    grid.SetColumnSize(1, 77);
    grid.SetColumnSize(1, c.fixed1);  // −1 removes the 77
    ASSERT_EQ(grid.Layout(items, KXRect(0, 0, 200, 100)), 0);
    KXTList<KXFloat> widths = Widths(grid);
    EXPECT_FLOAT_EQ(widths[0] - 6, c.width0) << c.weight0 << " " << c.weight1 << " " << c.fixed1;
    EXPECT_FLOAT_EQ(widths[1] - 6, c.width1) << c.weight0 << " " << c.weight1 << " " << c.fixed1;
  }
}

TEST(KXUILayoutGridTest, AlignmentAndMarginsPlaceTheItemInsideItsCell) {
  // One column 100 wide (set by a wide item below) and the item in row 0,
  // whose row is 40 high; the item wants 21.5 × 9.5.
  struct Case {
    KXInteger flags;
    M margins;
    KXRect placed;
  } const cases[] = {
      {0, M(), KXRect(45, 21, 67, 31)},  // centred: floor of 45.25 and 21.25, size rounded up
      {KXUILayoutGrid::kLeft | KXUILayoutGrid::kTop, M(), KXRect(6, 6, 28, 16)},
      {KXUILayoutGrid::kRight | KXUILayoutGrid::kBottom, M(), KXRect(84, 36, 106, 46)},
      {KXUILayoutGrid::kLeft | KXUILayoutGrid::kRight, M(), KXRect(6, 21, 106, 31)},  // stretched
      {KXUILayoutGrid::kLeft | KXUILayoutGrid::kRight | KXUILayoutGrid::kTop | KXUILayoutGrid::kBottom,
       M(0.1f, 0.3f, 0.25f, 0.25f), KXRect(16, 16, 76, 36)},
  };
  for (Case const& c : cases) {
    Grid grid;
    grid.Set(Name("item"), c.flags, 0, 0, 1, 1, c.margins);
    grid.Set(Name("wide"), 0, 0, 1, 1, 1, M());
    KXTList<Item> items;
    items.Add(MakeItem("item", 21.5f, 9.5f));
    items.Add(MakeItem("wide", 100, 0));
    items[0].heightFor = [](KXFloat) { return 9.5f; };
    grid.SetRowSize(0, 43);  // 40 inside, with half the gap below it
    ASSERT_EQ(grid.Layout(items, KXRect(0, 0, 112, 100)), 0);
    EXPECT_EQ(items[0].placed, c.placed) << "flags " << c.flags;
  }
}

TEST(KXUILayoutGridTest, ItemsWithoutConstraintOrVisibilityTakeNoPart) {
  Grid grid;
  grid.Set(Name("a"), 0, 2, 3, 1, 1, M());
  grid.Set(Name("hidden"), 0, 0, 0, 1, 1, M());
  KXTList<Item> items;
  items.Add(MakeItem("a", 10, 10));
  items.Add(MakeItem("hidden", 500, 500));
  items.Add(MakeItem("stranger", 500, 500));
  items[1].visible = false;
  ASSERT_EQ(grid.Layout(items, KXRect(0, 0, 100, 100)), 0);
  EXPECT_EQ(items[0].placements, 1);
  EXPECT_EQ(items[1].placements, 0);
  EXPECT_EQ(items[2].placements, 0);
  EXPECT_EQ(items[0].placed, KXRect(6, 6, 16, 16));  // the grid is the one cell (2, 3)

  KXInteger c0, cn, r0, rn;
  EXPECT_EQ(grid.GetActiveCells(c0, cn, r0, rn), 4);  // the hidden item counts here
  EXPECT_EQ(c0, 0);
  EXPECT_EQ(cn, 3);
  EXPECT_EQ(r0, 0);
}

TEST(KXUILayoutGridTest, ActiveCellsAndConstraintLookups) {
  Grid grid;
  KXInteger c0 = -1, cn = -1, r0 = -1, rn = -1;
  EXPECT_EQ(grid.GetActiveCells(c0, cn, r0, rn), 1);
  EXPECT_EQ(c0 + cn * 10 + r0 * 100 + rn * 1000, 1010);
  grid.Set(Name("a"), 0, 2, 1, 3, 1, M());
  grid.Set(Name("b"), 0, 0, 4, 1, 1, M());
  EXPECT_EQ(grid.GetActiveCells(c0, cn, r0, rn), 4);
  EXPECT_EQ(c0, 0);
  EXPECT_EQ(cn, 5);
  EXPECT_EQ(r0, 1);
  EXPECT_EQ(rn, 4);

  KXUILayoutGrid::Constraint c(9, 9, 9, 9, 9, M(1));
  grid.Get(Name("nobody"), c);
  EXPECT_EQ(c, KXUILayoutGrid::Constraint());
  KXInteger flags = 7, column = 7, row = 7, cs = 7, rs = 7;
  grid.Get(Name("nobody"), flags, column, row, cs, rs);
  EXPECT_EQ(flags + column + row + cs + rs, 35);  // untouched
  grid.Get(Name("a"), flags, column, row, cs, rs);
  EXPECT_EQ(column * 1000 + row * 100 + cs * 10 + rs, 2131);
  EXPECT_EQ(grid.GetRowBreak(3), KXUILayoutGrid::BreakNeutral);
  grid.SetRowBreak(3, KXUILayoutGrid::BreakNever);
  EXPECT_EQ(grid.GetRowBreak(3), KXUILayoutGrid::BreakNever);
}

TEST(KXUILayoutGridTest, RowsTakeTheHeightForTheCellWidthAndSpansShareByWeight) {
  Grid grid;
  grid.Set(Name("text"), 3, 0, 0, 2, 1, M());  // 1,000 square units of wrapping text
  grid.Set(Name("a"), 0, 0, 1, 1, 1, M());
  grid.Set(Name("b"), 0, 1, 1, 1, 1, M());
  grid.Set(Name("tall"), 0, 2, 0, 1, 2, M());
  grid.SetRow(0, 1);
  grid.SetRow(1, 3);
  KXTList<Item> items;
  items.Add(MakeItem("text", 0, 0));
  items[0].heightFor = [](KXFloat width) { return 1000 / width; };
  items.Add(MakeItem("a", 20, 10));
  items.Add(MakeItem("b", 30, 10));
  items.Add(MakeItem("tall", 10, 40));

  // Columns 23, 36 and 13. The text's cell is 23 + 36 − 3 = 56 wide; the
  // tall item misses 40 − (1000/56 + 10) over its two rows, shared 1 : 3
  // before the gaps are added.
  KXUILayoutGrid::Grid g;
  ASSERT_EQ(grid.BuildGrid(&items, items.count, g), 0);
  ASSERT_EQ(grid.FillGrid(nullptr, nullptr, &items, items.count, g), 0);
  KXFloat missing = 40 - (1000.0f / 56 + 10);
  EXPECT_NEAR(g.rowHeights[0], 1000.0f / 56 + missing * 0.25f + 3, 1e-4);
  EXPECT_NEAR(g.rowHeights[1], 10 + missing * 0.75f + 3, 1e-4);

  // Without the tall item the grid has columns 23 and 33, and the text's
  // cell is 56 wide; given a width of 184, column 1 takes the 116 units of
  // free width and the text's cell is 172 wide.
  items[3].visible = false;
  grid.SetColumn(1, 1);
  KXVector2 size;
  ASSERT_EQ(grid.GetMinSize(items, size), 0);
  EXPECT_NEAR(size.x, 23 + 33 + 12, 1e-4);
  EXPECT_NEAR(size.y, 1000.0f / 56 + 3 + 13 + 12, 1e-4);
  ASSERT_EQ(grid.GetMinSize(184, items, size), 0);
  EXPECT_NEAR(size.x, 23 + 33 + 12, 1e-4);  // the columns of the natural size
  EXPECT_NEAR(size.y, 1000.0f / 172 + 3 + 13 + 12, 1e-4);
}

TEST(KXUILayoutGridTest, RatioCellGivesItsExtraWidthToWeightedColumnsOnly) {
  // Column 0 is 103 wide, 63 more than twice its row's 20.
  struct Case {
    KXFloat weight0, weight1, weightOutside;
    KXFloat width0, width1;
  } const cases[] = {
      {0, 0, 0, 103, 33},    // no weights: the cell keeps its width
      {0, 1, 0, 40, 96},     // all of the 63 to column 1
      {1, 1, 0, 71.5f, 64.5f},  // half to each column, then the cell gives up 63
      {0, 1, 1, 40, 64.5f},  // a weight outside the grid takes its share away
  };
  for (Case const& c : cases) {
    Grid grid;
    KXTList<Item> items = SideBySide(grid, 100, 30);
    grid.SetColumn(0, c.weight0);
    grid.SetColumn(1, c.weight1);
    grid.SetColumn(5, c.weightOutside);
    grid.SetRatioControlledCell(0, 0, 2);
    KXUILayoutGrid::Grid g;
    ASSERT_EQ(grid.BuildGrid(&items, items.count, g), 0);
    ASSERT_EQ(grid.FillGrid(nullptr, nullptr, &items, items.count, g), 0);
    EXPECT_FLOAT_EQ(g.columnWidths[0], c.width0) << c.weight0 << " " << c.weight1;
    EXPECT_FLOAT_EQ(g.columnWidths[1], c.width1) << c.weight0 << " " << c.weight1;
  }
}

TEST(KXUILayoutGridTest, LayoutStopsWhenAPlacementDeletesTheGrid) {
  auto* grid = new Grid;
  grid->Set(Name("a"), 0, 0, 0, 1, 1, M());
  grid->Set(Name("b"), 0, 1, 0, 1, 1, M());
  KXTList<Item> items;
  items.Add(MakeItem("a", 10, 10));
  items.Add(MakeItem("b", 10, 10));
  items[0].onPlaced = [&grid] {
    delete grid;
    grid = nullptr;
  };
  Grid* running = grid;
  EXPECT_EQ(running->Layout(items, KXRect(0, 0, 100, 100)), 0);
  EXPECT_EQ(grid, nullptr);
  EXPECT_EQ(items[1].placements, 0);
}
