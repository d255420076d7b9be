#pragma once
// KXUIFontMeasurer: the text-measuring interface that every painter
// implements and that widgets use to size their text.

#include "KXObject.h"
#include "KXType.h"
#include "KXVector2.h"

class KXUIFont;

class KXUIFontMeasurer : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXUIFontMeasurer() override;

  /// Measures the text in the font. size is in and out: a measurer that wraps
  /// lines reads size.x as the wrap width on entry; on return size holds the
  /// text's width and height.
  virtual void GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) = 0;
};
