#pragma once
// KXUITheme: the process-wide theme colours and fonts that painted controls
// fall back on (the application sets them at start), and the reader of the
// inline style texts of the XML user interfaces ("color: ff000000;
// font-size: 12").

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXUIColor.h"
#include "KXUIFont.h"

class KXUITheme {
 public:
  static KXUIColor ColorControl;
  static KXUIColor ColorControlText;
  static KXUIColor ColorView;
  static KXUIColor ColorViewText;
  static KXUIColor ColorHighlight;
  static KXUIColor ColorPreHighlight;
  static KXUIColor ColorHighlightText;
  static KXUIColor ColorButton;
  static KXUIColor ColorButtonText;
  static KXUIFont FontView;
  static KXUIFont FontControl;
  static KXUIFont FontHeading;

  /// Reads "name: value" pairs separated by ";" (parts without ":" are
  /// skipped; names and values trimmed). Every pair goes into properties;
  /// "color" sets the colour, "font-size", "font-family", "font-weight"
  /// ("bold" or not) and "underlined" ("true" or not) the font. 0, or 1 with
  /// the colour reader's error for a malformed colour, the pairs after it not
  /// read.
  [[nodiscard]] static int ParseStyle(KXString const& text, KXUIColor& color, KXUIFont& font,
                                      KXTDictionary<KXString, KXString>& properties);
  /// Changes nothing.
  static void SetWindowsDefaults() {}
};
