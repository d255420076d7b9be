#pragma once
// KXBOMItem: one line of a bill of materials: what is to be bought, how many
// and at what price. Every producer of a bill of materials fills a list of
// them (the 3D document for the models its scene places, the building, the
// plannings, the prices); viewers, estimates and scripts read them field by
// field. A plain value: copies share the referenced objects and copy the
// texts and dictionaries; nothing referenced is ever deleted by a line.
//
// The price of a line is quantity x unitPrice + lumpSum.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTypes.h"

class KXUIImage;

class KXBOMItem {
 public:
  /// Every field at its initial value: one unit of nothing, at no price.
  KXBOMItem() = default;

  /// The article's reference.
  KXString reference;
  /// The text of the line.
  KXString description;
  /// The article's EAN code.
  KXString ean;
  /// The kind of the article.
  KXString type;
  /// Number of units.
  KXFloat quantity = 1;
  /// Price of one unit.
  KXFloat unitPrice = 0;
  /// Fixed amount added to the line's price.
  KXFloat lumpSum = 0;
  /// The article's basic unit.
  KXFloat basicUnit = 0;
  /// Picture of the article; not owned.
  R<KXUIImage> thumbnail;
  /// Address of the picture.
  KXString thumbnailURL;
  /// The object of the design that the line prices; not owned.
  R<KXObject> item;
  /// The catalogue element of the article; not owned.
  R<KXObject> catalogElement;
  /// The first object of the price record that gave the line; not owned.
  R<KXObject> priceObject;
  /// Length of an article sold by length; 0 when none.
  KXFloat length = 0;
  /// A code that the pricing and obsolescence producers set and give values to.
  KXInteger status = 0;
  /// Kind of obsolescence of the article; 0 for none.
  KXInteger obsolescenceType = 0;
  /// Further texts of the line by key.
  KXTDictionary<KXString, KXString> attributes;
  /// Objects of the line's options by key; not owned.
  KXTDictionary<KXString, R<KXObject>> options;
};
