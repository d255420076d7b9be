#pragma once
// KXPlatFont and KXPlatTextLayout: text measured, broken into lines and drawn
// with Pango. Sizes are absolute pixels at 72 dots per inch and metrics are
// not hinted, so that a text measures the same on every machine with the
// same fonts (tests pin them through FONTCONFIG_FILE). Text is given as
// UTF-16; line ranges come back in UTF-16 units. Layouts may be made on any
// thread; each thread has its own Pango context.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class KXPlatCanvas;

struct KXPlatFont {
  std::string family;  // UTF-8
  double sizePx = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class KXPlatTextLayout {
 public:
  enum Align { Left, Right, Center, Justify };
  /// A line's extents in pixels: its left and right ends from the layout's
  /// left edge (the alignment included), its ascent above the baseline and
  /// its descent (negative: below the baseline).
  struct Bounds {
    double before = 0, after = 0, ascent = 0, descent = 0;
  };

  /// Lays the text out in lines no wider than width (which is at least 0);
  /// line feeds always break.
  KXPlatTextLayout(std::u16string_view text, KXPlatFont const& font, double width, Align align);
  ~KXPlatTextLayout();
  KXPlatTextLayout(KXPlatTextLayout const&) = delete;
  KXPlatTextLayout& operator=(KXPlatTextLayout const&) = delete;

  int LineCount() const;
  /// Lines that the width broke (the others end at a line feed or the end).
  int SoftBreakCount() const;
  /// The first unit of line i and the unit after its last.
  std::pair<size_t, size_t> LineRange(int i) const;
  Bounds LineBounds(int i) const;
  /// Draws line i with the layout's left edge at x and its baseline at
  /// baseline, in the canvas's current colour and matrix.
  void DrawLine(KXPlatCanvas& canvas, int i, double x, double baseline) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};
