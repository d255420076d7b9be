#include "KXUILayoutGrid.h"

#include <algorithm>
#include <cmath>

void KXUILayoutGrid::Grid::Allocate(KXInteger aFirstColumn, KXInteger aColumnCount, KXInteger aFirstRow,
                                    KXInteger aRowCount) {
  firstColumn = aFirstColumn;
  columnCount = aColumnCount;
  firstRow = aFirstRow;
  rowCount = aRowCount;
  columnWidths.RemoveAll();
  rowHeights.RemoveAll();
  for (KXInteger i = 0; i < columnCount; ++i) columnWidths.Add(0.0f);
  for (KXInteger i = 0; i < rowCount; ++i) rowHeights.Add(0.0f);
}

void KXUILayoutGrid::Grid::Reset() {
  columnWidths.RemoveAll();
  rowHeights.RemoveAll();
  firstColumn = firstRow = columnCount = rowCount = 0;
}

// What one axis (the columns or the rows) is sized from: each participating
// item's first cell, span and needed extent, the axis's weights and fixed
// sizes, and the gaps before and after a cell.
struct KXUILayoutGrid::Axis {
  struct Need {
    KXInteger start, span;
    KXFloat size;
  };
  KXTList<Need> needs;
  KXTDictionary<KXInteger, KXFloat> const* weights;
  KXTDictionary<KXInteger, KXFloat> const* fixed;
  KXFloat lead, trail;
};

namespace {

// The smallest block of cells holding every constraint added; the cell
// (0, 0) when none is.
struct Block {
  bool any = false;
  KXInteger column0 = 0, column1 = 0, row0 = 0, row1 = 0;
  void Add(KXUILayoutGrid::Constraint const& c) {
    KXInteger lastColumn = c.column + c.columnSpan - 1, lastRow = c.row + c.rowSpan - 1;
    column0 = any ? std::min(column0, c.column) : c.column;
    column1 = any ? std::max(column1, lastColumn) : lastColumn;
    row0 = any ? std::min(row0, c.row) : c.row;
    row1 = any ? std::max(row1, lastRow) : lastRow;
    any = true;
  }
};

KXFloat SumOf(KXTList<KXFloat> const& values, KXInteger from, KXInteger to) {
  KXFloat sum = 0;
  for (KXInteger i = std::max<KXInteger>(from, 0); i < std::min(to, values.count); ++i) sum += values[i];
  return sum;
}

}  // namespace

KXUILayoutGrid::KXUILayoutGrid() : _inset(6), _margin(6) {}

KXUILayoutGrid::~KXUILayoutGrid() = default;

int KXUILayoutGrid::Set(KXString const& name, Constraint const& constraint) {
  _constraints.Set(name, constraint);
  return 0;
}

int KXUILayoutGrid::Set(KXString const& name, KXInteger flags, KXInteger column, KXInteger row,
                        KXInteger columnSpan, KXInteger rowSpan, Margins const& margins) {
  return Set(name, Constraint(flags, column, row, columnSpan, rowSpan, margins));
}

int KXUILayoutGrid::Get(KXString const& name, Constraint& constraint) const {
  constraint = _constraints.Get(name);
  return 0;
}

int KXUILayoutGrid::Get(KXString const& name, KXInteger& flags, KXInteger& column, KXInteger& row,
                        KXInteger& columnSpan, KXInteger& rowSpan) const {
  int found;
  Constraint const* c = _constraints.Get(name, found);
  if (found) {
    flags = c->flags;
    column = c->column;
    row = c->row;
    columnSpan = c->columnSpan;
    rowSpan = c->rowSpan;
  }
  return 0;
}

void KXUILayoutGrid::SetColumnSize(KXInteger index, KXFloat size) {
  if (size == -1)
    _columnSizes.Remove(index);
  else
    _columnSizes.Set(index, size);
}

void KXUILayoutGrid::SetRowSize(KXInteger index, KXFloat size) {
  if (size == -1)
    _rowSizes.Remove(index);
  else
    _rowSizes.Set(index, size);
}

void KXUILayoutGrid::SetRatioControlledCell(KXInteger column, KXInteger row, KXFloat ratio) {
  _ratioColumn = column;
  _ratioRow = row;
  _ratio = ratio > 0 ? ratio : 0;
}

bool KXUILayoutGrid::Participates(void* list, KXInteger index, Constraint& constraint) {
  int found;
  Constraint const* c = _constraints.Get(GetWidgetName(list, index), found);
  if (!found || !GetWidgetVisible(list, index)) return false;
  constraint = *c;
  return true;
}

int KXUILayoutGrid::BuildGrid(void* list, KXInteger count, Grid& grid) {
  if (count <= 0) return 0;
  Block block;
  for (KXInteger i = 0; i < count; ++i) {
    Constraint c;
    if (Participates(list, i, c)) block.Add(c);
  }
  grid.Allocate(block.column0, block.column1 - block.column0 + 1, block.row0, block.row1 - block.row0 + 1);
  return 0;
}

void KXUILayoutGrid::FillAxis(Axis const& axis, KXFloat const* available, KXTList<KXFloat>& sizes,
                              KXInteger first) {
  KXInteger n = sizes.count;
  if (n == 0) return;
  // Single cells, then items over several cells, whose missing extent goes
  // to their cells by weight, or in equal parts without weights.
  for (Axis::Need const& need : axis.needs) {
    KXInteger i = need.start - first;
    if (need.span == 1 && i >= 0 && i < n) sizes[i] = std::max(sizes[i], need.size);
  }
  for (Axis::Need const& need : axis.needs) {
    if (need.span <= 1) continue;
    KXInteger from = std::max<KXInteger>(need.start - first, 0);
    KXInteger to = std::min<KXInteger>(need.start - first + need.span, n);
    if (from >= to) continue;
    KXFloat missing = need.size - SumOf(sizes, from, to);
    if (missing <= 0) continue;
    KXFloat weights = 0;
    for (KXInteger i = from; i < to; ++i) weights += axis.weights->Get(first + i);
    for (KXInteger i = from; i < to; ++i)
      sizes[i] += weights != 0 ? missing * axis.weights->Get(first + i) / weights
                               : missing / static_cast<KXFloat>(to - from);
  }
  // Half a gap on each side of every cell, none outside the outer ones.
  for (KXFloat& size : sizes) size += axis.lead * 0.5f + axis.trail * 0.5f;
  sizes[0] -= axis.lead * 0.5f;
  sizes[n - 1] -= axis.trail * 0.5f;
  for (KXInteger k = 0; k < axis.fixed->GetCount(); ++k) {
    KXInteger i = axis.fixed->KeyAt(k) - first;
    if (i >= 0 && i < n) sizes[i] = axis.fixed->ValueAt(k);
  }
  if (!available) return;
  KXFloat weights = 0;
  for (KXInteger i = 0; i < n; ++i) weights += axis.weights->Get(first + i);
  if (weights == 0) return;
  KXFloat free = *available - SumOf(sizes, 0, n);
  for (KXInteger i = 0; i < n; ++i) sizes[i] += free * axis.weights->Get(first + i) / weights;
}

int KXUILayoutGrid::FillGrid(KXFloat const* availableWidth, KXFloat const* availableHeight, void* list,
                             KXInteger count, Grid& grid) {
  KXTList<Constraint> constraints;
  KXTList<KXInteger> items;
  for (KXInteger i = 0; i < count; ++i) {
    Constraint c;
    if (!Participates(list, i, c)) continue;
    constraints.Add(c);
    items.Add(i);
  }

  Axis columns{{}, &_columnWeights, &_columnSizes, _margin.left, _margin.right};
  for (KXInteger k = 0; k < items.count; ++k)
    columns.needs.Add({constraints[k].column, constraints[k].columnSpan, GetWidgetSize(list, items[k]).x});
  FillAxis(columns, availableWidth, grid.columnWidths, grid.firstColumn);

  // Rows from the items' heights for the width of their cells.
  Axis rows{{}, &_rowWeights, &_rowSizes, _margin.top, _margin.bottom};
  KXInteger lastColumn = grid.firstColumn + grid.columnCount - 1;
  for (KXInteger k = 0; k < items.count; ++k) {
    Constraint const& c = constraints[k];
    KXFloat width = SumOf(grid.columnWidths, c.column - grid.firstColumn,
                          c.column - grid.firstColumn + c.columnSpan);
    if (c.column != grid.firstColumn) width -= _margin.left * 0.5f;
    if (c.column + c.columnSpan - 1 != lastColumn) width -= _margin.right * 0.5f;
    rows.needs.Add({c.row, c.rowSpan, GetWidgetSize(list, items[k], width).y});
  }
  FillAxis(rows, availableHeight, grid.rowHeights, grid.firstRow);

  // The ratio-controlled cell gives its extra width to the weighted columns.
  KXInteger ci = _ratioColumn - grid.firstColumn, ri = _ratioRow - grid.firstRow;
  if (_ratio > 0 && ci >= 0 && ci < grid.columnCount && ri >= 0 && ri < grid.rowCount) {
    KXFloat extra = grid.columnWidths[ci] - _ratio * grid.rowHeights[ri];
    KXFloat weights = 0;
    for (KXInteger k = 0; k < _columnWeights.GetCount(); ++k) weights += _columnWeights.ValueAt(k);
    // Without weights there is nowhere to put the width: the cell keeps it.
    if (extra > 0 && weights != 0) {
      for (KXInteger i = 0; i < grid.columnCount; ++i)
        grid.columnWidths[i] += extra * _columnWeights.Get(grid.firstColumn + i) / weights;
      grid.columnWidths[ci] -= extra;
    }
  }
  return 0;
}

int KXUILayoutGrid::Layout(void* list, KXInteger count, KXRect const& rect) {
  _grid.Reset();
  if (BuildGrid(list, count, _grid)) return 1;
  KXPoint2 origin(rect.left + _inset.left, rect.top + _inset.top);
  KXFloat availableWidth = rect.right - _inset.right - origin.x;
  KXFloat availableHeight = rect.bottom - _inset.bottom - origin.y;
  if (FillGrid(&availableWidth, &availableHeight, list, count, _grid)) return 1;

  R<KXUILayoutGrid> self(this);
  KXInteger lastColumn = _grid.firstColumn + _grid.columnCount - 1;
  KXInteger lastRow = _grid.firstRow + _grid.rowCount - 1;
  for (KXInteger i = 0; i < count; ++i) {
    Constraint c;
    if (!Participates(list, i, c)) continue;
    KXInteger ci = c.column - _grid.firstColumn, ri = c.row - _grid.firstRow;
    KXFloat x = origin.x + SumOf(_grid.columnWidths, 0, ci);
    KXFloat y = origin.y + SumOf(_grid.rowHeights, 0, ri);
    KXFloat w = SumOf(_grid.columnWidths, ci, ci + c.columnSpan);
    KXFloat h = SumOf(_grid.rowHeights, ri, ri + c.rowSpan);
    if (c.column != _grid.firstColumn) {
      w -= _margin.left * 0.5f;
      x += _margin.left * 0.5f;
    }
    if (c.column + c.columnSpan - 1 != lastColumn) w -= _margin.right * 0.5f;
    if (c.row != _grid.firstRow) {
      h -= _margin.top * 0.5f;
      y += _margin.top * 0.5f;
    }
    if (c.row + c.rowSpan - 1 != lastRow) h -= _margin.bottom * 0.5f;

    KXVector2 size = GetWidgetSize(list, i, w);
    KXFloat innerWidth = w - (c.margins.left + c.margins.right) * w;
    KXFloat innerHeight = h - (c.margins.top + c.margins.bottom) * h;
    KXFloat width = std::min(innerWidth, size.x), height = std::min(innerHeight, size.y);
    x += w * c.margins.left;
    y += h * c.margins.top;

    switch (c.flags & (kLeft | kRight)) {
      case kLeft: break;
      case kRight: x += innerWidth - width; break;
      case kLeft | kRight: width = innerWidth; break;
      default: x += (innerWidth - width) * 0.5f;
    }
    switch (c.flags & (kTop | kBottom)) {
      case kTop: break;
      case kBottom: y += innerHeight - height; break;
      case kTop | kBottom: height = innerHeight; break;
      default: y += (innerHeight - height) * 0.5f;
    }
    KXFloat left = std::floor(x), top = std::floor(y);
    SetWidgetPos(list, i, KXRect(left, top, left + std::ceil(width), top + std::ceil(height)));
    if (!self) return 0;
  }
  return 0;
}

void KXUILayoutGrid::GetColumnsAndRows(KXTList<KXFloat>& columnWidths, KXInteger& firstColumn,
                                       KXTList<KXFloat>& rowHeights, KXInteger& firstRow) const {
  columnWidths = _grid.columnWidths;
  rowHeights = _grid.rowHeights;
  firstColumn = _grid.firstColumn;
  firstRow = _grid.firstRow;
  if (columnWidths.count) {
    columnWidths[0] += _inset.left;
    columnWidths[columnWidths.count - 1] += _inset.right;
  }
  if (rowHeights.count) {
    rowHeights[0] += _inset.top;
    rowHeights[rowHeights.count - 1] += _inset.bottom;
  }
}

KXRect KXUILayoutGrid::GetCellArea(KXInteger column, KXInteger row, KXInteger columnSpan,
                                   KXInteger rowSpan) const {
  KXInteger ci = column - _grid.firstColumn, ri = row - _grid.firstRow;
  KXRect area;
  area.left = _inset.left + SumOf(_grid.columnWidths, 0, ci);
  area.right = area.left + SumOf(_grid.columnWidths, ci, ci + columnSpan);
  area.top = _inset.top + SumOf(_grid.rowHeights, 0, ri);
  area.bottom = area.top + SumOf(_grid.rowHeights, ri, ri + rowSpan);
  if (ci <= 0) area.left -= _margin.left * 0.5f;
  if (ri <= 0) area.top -= _margin.top * 0.5f;
  if (ci + columnSpan >= _grid.columnCount) area.right += _margin.right * 0.5f;
  if (ri + rowSpan >= _grid.rowCount) area.bottom += _margin.bottom * 0.5f;
  return area;
}

int KXUILayoutGrid::GetActiveCells(KXInteger& firstColumn, KXInteger& columnCount, KXInteger& firstRow,
                                   KXInteger& rowCount) const {
  Block block;
  for (KXInteger k = 0; k < _constraints.GetCount(); ++k) block.Add(_constraints.ValueAt(k));
  firstColumn = block.column0;
  columnCount = block.column1 - block.column0 + 1;
  firstRow = block.row0;
  rowCount = block.row1 - block.row0 + 1;
  return rowCount;
}
