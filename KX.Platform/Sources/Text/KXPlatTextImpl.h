#pragma once
// The Pango side of a text layout, shared with the canvas that draws it.

#include <pango/pango.h>

#include <vector>

#include "KXPlatText.h"

struct KXPlatTextLayout::Impl {
  struct Line {
    PangoLayoutLine* line = nullptr;
    Bounds bounds;
    // From the layout's left edge to the line's own origin (the alignment).
    double offset = 0;
    size_t start = 0, end = 0;
  };
  PangoLayout* layout = nullptr;
  std::vector<size_t> unitOf;
  std::vector<Line> lines;
  int softBreaks = 0;
};
