#pragma once
// KXUILayoutGrid: places named child items in the cells of a grid. Each item
// is registered under its name with a constraint (cell, spans, alignment,
// fractional margins); the grid measures the items, sizes its columns and
// rows, shares free space by column and row weights, honours fixed sizes and
// one cell held at a fixed aspect ratio, and gives every visible item its
// rectangle. It knows nothing of the item type: it reaches the items of the
// caller's opaque list through five virtual operations, which
// KXTUILayoutGrid implements for a list of items of one type.

#include "KXObject.h"
#include "KXPoint2.h"
#include "KXRect.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXVector2.h"

class KXUILayoutGrid : public KXObject {
 public:
  /// Left, right, top, bottom.
  struct Margins {
    KXFloat left = 0, right = 0, top = 0, bottom = 0;
    Margins() = default;
    explicit Margins(KXFloat all) : left(all), right(all), top(all), bottom(all) {}
    Margins(KXFloat l, KXFloat r, KXFloat t, KXFloat b) : left(l), right(r), top(t), bottom(b) {}
    bool operator==(Margins const& o) const {
      return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
  };

  /// Alignment flags: left and right together stretch across the cell's
  /// width, neither centres; top and bottom likewise vertically.
  enum : KXInteger { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

  /// Where an item goes: its top-left cell, its spans (at least 1), its
  /// alignment flags and the fractions of the cell kept free inside it.
  struct Constraint {
    KXInteger column = 0, row = 0;
    KXInteger columnSpan = 1, rowSpan = 1;
    KXInteger flags = 0;
    Margins margins;
    Constraint() = default;
    Constraint(KXInteger aFlags, KXInteger aColumn, KXInteger aRow, KXInteger aColumnSpan, KXInteger aRowSpan,
               Margins const& aMargins)
        : column(aColumn), row(aRow), columnSpan(aColumnSpan), rowSpan(aRowSpan), flags(aFlags), margins(aMargins) {}
    bool operator==(Constraint const& o) const {
      return column == o.column && row == o.row && columnSpan == o.columnSpan && rowSpan == o.rowSpan &&
             flags == o.flags && margins == o.margins;
    }
  };

  /// The page-break rule of a row, kept for the callers that split pages.
  enum Break : KXInteger { BreakNeutral = 0, BreakAlways = 1, BreakNever = 2 };

  /// A computed grid: the widths of its columns and the heights of its rows
  /// from its first column and row.
  struct Grid {
    KXTList<KXFloat> columnWidths;
    KXTList<KXFloat> rowHeights;
    KXInteger firstColumn = 0, firstRow = 0;
    KXInteger columnCount = 0, rowCount = 0;

    /// Zero-filled arrays over the block of cells.
    void Allocate(KXInteger aFirstColumn, KXInteger aColumnCount, KXInteger aFirstRow, KXInteger aRowCount);
    /// Frees the arrays and zeroes every field.
    void Reset();
  };

  KXUILayoutGrid();
  ~KXUILayoutGrid() override;

  // The items of the caller's list.
  /// The item's name, under which its constraint is registered.
  virtual KXString GetWidgetName(void* list, KXInteger index) = 0;
  /// Non-zero when the item takes part.
  virtual int GetWidgetVisible(void* list, KXInteger index) = 0;
  /// The item's preferred (minimum) width and height.
  virtual KXVector2 GetWidgetSize(void* list, KXInteger index) = 0;
  /// The item's size when given that width.
  virtual KXVector2 GetWidgetSize(void* list, KXInteger index, KXFloat width) = 0;
  /// Places the item.
  virtual void SetWidgetPos(void* list, KXInteger index, KXRect const& rect) = 0;

  /// Registers or replaces the item's constraint. 0.
  int Set(KXString const& name, Constraint const& constraint);
  int Set(KXString const& name, KXInteger flags, KXInteger column, KXInteger row, KXInteger columnSpan,
          KXInteger rowSpan, Margins const& margins);
  /// The item's constraint, the default one for a name not registered. 0.
  int Get(KXString const& name, Constraint& constraint) const;
  /// The parts of the item's constraint; outputs untouched for a name not
  /// registered. 0.
  int Get(KXString const& name, KXInteger& flags, KXInteger& column, KXInteger& row, KXInteger& columnSpan,
          KXInteger& rowSpan) const;

  /// The gap between neighbouring cells (6 on every side at first).
  void SetMargin(Margins const& margin) { _margin = margin; }
  Margins const& GetMargin() const { return _margin; }
  /// The border between the layout rectangle and the outer cells (6 at first).
  void SetInset(Margins const& inset) { _inset = inset; }

  /// The weight with which a column or row shares free space; 0 when unset.
  void SetColumn(KXInteger index, KXFloat weight) { _columnWeights.Set(index, weight); }
  void SetRow(KXInteger index, KXFloat weight) { _rowWeights.Set(index, weight); }
  KXFloat GetColumn(KXInteger index) const { return _columnWeights.Get(index); }
  KXFloat GetRow(KXInteger index) const { return _rowWeights.Get(index); }
  /// A fixed size for a column or row; −1 removes it.
  void SetColumnSize(KXInteger index, KXFloat size);
  void SetRowSize(KXInteger index, KXFloat size);
  void SetRowBreak(KXInteger row, Break rule) { _rowBreaks.Set(row, rule); }
  Break GetRowBreak(KXInteger row) const { return _rowBreaks.Get(row); }
  /// The cell whose width is held at ratio × its row's height; a ratio of 0
  /// or less turns it off.
  void SetRatioControlledCell(KXInteger column, KXInteger row, KXFloat ratio);

  /// Allocates the grid over the smallest block of cells holding every
  /// participating item (visible, with a constraint): the cell (0, 0) when
  /// none participates, nothing for a count of 0 or less. 0.
  int BuildGrid(void* list, KXInteger count, Grid& grid);
  /// Sizes the grid's columns and rows from the items, the gaps, the fixed
  /// sizes, the free space given (either pointer may be null) shared by
  /// weight, and the ratio-controlled cell. 0.
  int FillGrid(KXFloat const* availableWidth, KXFloat const* availableHeight, void* list, KXInteger count,
               Grid& grid);
  /// Builds and fills the grid of the rectangle and places every
  /// participating item; stops at once when placing an item deleted this
  /// grid. 0, or 1 when building or filling failed.
  int Layout(void* list, KXInteger count, KXRect const& rect);
  /// The last layout's column widths (the first one plus the left inset, the
  /// last one plus the right inset) and first column, and the row heights
  /// likewise.
  void GetColumnsAndRows(KXTList<KXFloat>& columnWidths, KXInteger& firstColumn, KXTList<KXFloat>& rowHeights,
                         KXInteger& firstRow) const;
  /// The area of a block of cells in the last layout, relative to the layout
  /// rectangle's corner; blocks on the outer columns and rows reach half a
  /// gap further out.
  KXRect GetCellArea(KXInteger column, KXInteger row, KXInteger columnSpan, KXInteger rowSpan) const;
  /// The block covered by all registered constraints, visible or not;
  /// (0, 1, 0, 1) with none. Answers the row count.
  int GetActiveCells(KXInteger& firstColumn, KXInteger& columnCount, KXInteger& firstRow,
                     KXInteger& rowCount) const;

 protected:
  /// Whether the item takes part, with its constraint.
  bool Participates(void* list, KXInteger index, Constraint& constraint);
  Grid _grid;
  Margins _inset;

 private:
  // Sizes one axis from its items, gaps, fixed sizes and free space.
  struct Axis;
  void FillAxis(Axis const& axis, KXFloat const* available, KXTList<KXFloat>& sizes, KXInteger first);

  KXInteger _ratioColumn = 0, _ratioRow = 0;
  KXFloat _ratio = 0;
  Margins _margin;
  KXTDictionary<KXString, Constraint> _constraints;
  KXTDictionary<KXInteger, KXFloat> _columnWeights, _rowWeights;
  KXTDictionary<KXInteger, KXFloat> _columnSizes, _rowSizes;
  KXTDictionary<KXInteger, Break> _rowBreaks;
};

/// What KXTUILayoutGrid asks of its item type T; the module of T specialises
/// it with GetName, IsVisible, GetSize, GetSize(width) and SetRect.
template <class T>
struct KXUILayoutGridItem;

/// The layout grid over a list (KXTList<T>) of items of one type.
template <class T>
class KXTUILayoutGrid : public KXUILayoutGrid {
 public:
  typedef KXTList<T> List;
  typedef KXUILayoutGridItem<T> Item;

  KXString GetWidgetName(void* list, KXInteger index) override { return Item::GetName(At(list, index)); }
  int GetWidgetVisible(void* list, KXInteger index) override { return Item::IsVisible(At(list, index)); }
  KXVector2 GetWidgetSize(void* list, KXInteger index) override { return Item::GetSize(At(list, index)); }
  KXVector2 GetWidgetSize(void* list, KXInteger index, KXFloat width) override {
    return Item::GetSize(At(list, index), width);
  }
  void SetWidgetPos(void* list, KXInteger index, KXRect const& rect) override {
    Item::SetRect(At(list, index), rect);
  }

  int Layout(List& items, KXRect const& rect) { return KXUILayoutGrid::Layout(&items, items.count, rect); }

  /// The grid's natural size: its columns and rows filled without free space,
  /// plus the insets. 0, or 1 with size (0, 0).
  int GetMinSize(List& items, KXVector2& size) {
    Grid grid;
    if (BuildGrid(&items, items.count, grid) || FillGrid(nullptr, nullptr, &items, items.count, grid)) {
      size = KXVector2();
      return 1;
    }
    size = KXVector2(Sum(grid.columnWidths) + _inset.left + _inset.right,
                     Sum(grid.rowHeights) + _inset.top + _inset.bottom);
    return 0;
  }
  /// The natural size given a width: the rows as filled with that width less
  /// the insets, the columns as filled without free space. 0, or 1 with size
  /// (0, 0).
  int GetMinSize(KXFloat width, List& items, KXVector2& size) {
    Grid grid;
    if (BuildGrid(&items, items.count, grid)) {
      size = KXVector2();
      return 1;
    }
    Grid withWidth = grid;
    KXFloat available = width - _inset.left - _inset.right;
    if (FillGrid(&available, nullptr, &items, items.count, withWidth) ||
        FillGrid(nullptr, nullptr, &items, items.count, grid)) {
      size = KXVector2();
      return 1;
    }
    size = KXVector2(Sum(grid.columnWidths) + _inset.left + _inset.right,
                     Sum(withWidth.rowHeights) + _inset.top + _inset.bottom);
    return 0;
  }

 private:
  static T& At(void* list, KXInteger index) { return (*static_cast<List*>(list))[index]; }
  static KXFloat Sum(KXTList<KXFloat> const& values) {
    KXFloat sum = 0;
    for (KXFloat v : values) sum += v;
    return sum;
  }
};
