#pragma once
// KXUIStyle: a style sheet of the painted widgets. Values are keyed by an
// element path and an attribute name joined by "-" ("Button-Label-color"),
// read from XML files (the default sheet is the resource
// "#Style/Default.xml"), looked up with inheritance along the element path
// and then in a parent sheet, and turned into colours, fonts, margins and
// images. Every lookup's answer, an empty one included, is kept in the sheet,
// so the second lookup of a pair is one hash lookup.

#include "KXObject.h"
#include "KXRect.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXUIFont.h"

class KXStream;
class KXUIImage;

class KXUIStyle : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXUIStyle();
  ~KXUIStyle() override;

  /// Reads the XML of the address (through the stream registry) into the
  /// sheet. 0, or 1 with the stream's or the parser's error.
  [[nodiscard]] int Unstream(KXString const& url);
  /// Reads XML: each element's attributes are stored under the element's path
  /// (the tags from below the root, joined by "-") + "-" + the attribute's
  /// name; the root's own attributes under their bare names. Later values
  /// replace earlier ones. 0, or 1 with the parser's error; what was read
  /// before a fault stays.
  [[nodiscard]] int Unstream(KXStream& stream);

  /// Sets the value of element + "-" + attribute.
  void SetStyleAttribute(KXString const& element, KXString const& attribute, KXString const& value);
  /// The value of element + "-" + attribute in this sheet, else of the element
  /// path shortened component by component from its end, else the parent's
  /// answer (asked with the default sheet as its parent) unless the parent is
  /// this sheet; empty when nothing defines it. The answer is kept for the
  /// life of the sheet.
  KXString GetStyleAttribute(KXString const& element, KXString const& attribute, KXUIStyle const& parent) const;
  /// The value as a colour word (KXUIColor::FromString); 0 when empty or
  /// malformed.
  KXUIColor GetStyleColor(KXString const& element, KXString const& attribute, KXUIStyle const& parent) const;
  /// The font of prefix + "-family" ("Arial" when empty), "-size" (10 when 0
  /// or less), "-weight" ("bold" sets the bold flag) and "-underlined"
  /// ("true" sets the underline flag).
  KXUIFont GetStyleFont(KXString const& element, KXString const& prefix, KXUIStyle const& parent) const;
  /// Four numbers separated by ";" as (left, top, right, bottom); any other
  /// value gives (1, 1, −1, −1).
  KXRect GetStyleMargins(KXString const& element, KXString const& attribute, KXUIStyle const& parent) const;
  /// The value itself.
  KXString GetStyleImageURL(KXString const& element, KXString const& attribute, KXUIStyle const& parent) const {
    return GetStyleAttribute(element, attribute, parent);
  }
  /// The image cache's image of the value; null when the value is empty or
  /// the cache fails.
  R<KXUIImage> GetStyleImage(KXString const& element, KXString const& attribute, KXUIStyle const& parent) const;

  /// The process-wide default sheet, read from "#Style/Default.xml" at the
  /// first call (a failed read leaves it empty and is not retried).
  static KXUIStyle& GetDefault();

 private:
  void ReadElement(void const* element, KXString const& path);
  mutable KXTDictionary<KXString, KXString> _attributes;
};
