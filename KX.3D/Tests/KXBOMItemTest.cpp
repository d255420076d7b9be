// A bill-of-materials line: its initial values, and copies that share the
// referenced objects while their texts and dictionaries are their own.

#include "KXBOMItem.h"

#include <gtest/gtest.h>

#include "KXUIImage.h"

namespace {

TEST(KXBOMItemTest, ANewLineIsOneUnitAtNoPrice) {
  KXBOMItem line;
  EXPECT_EQ(line.quantity, 1);
  EXPECT_EQ(line.unitPrice, 0);
  EXPECT_EQ(line.lumpSum, 0);
  EXPECT_EQ(line.quantity * line.unitPrice + line.lumpSum, 0);
  EXPECT_EQ(line.basicUnit, 0);
  EXPECT_EQ(line.length, 0);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.obsolescenceType, 0);
  EXPECT_TRUE(line.reference.IsEmpty() && line.description.IsEmpty() && line.ean.IsEmpty() && line.type.IsEmpty() &&
              line.thumbnailURL.IsEmpty());
  EXPECT_EQ(line.thumbnail.Get(), nullptr);
  EXPECT_EQ(line.item.Get(), nullptr);
  EXPECT_EQ(line.catalogElement.Get(), nullptr);
  EXPECT_EQ(line.priceObject.Get(), nullptr);
  EXPECT_EQ(line.attributes.GetCount(), 0);
  EXPECT_EQ(line.options.GetCount(), 0);
}

TEST(KXBOMItemTest, CopiesShareObjectsAndOwnTheirTexts) {
  KXObject item, element, option;
  KXUIImage picture;
  KXBOMItem line;
  line.description = u"Chair";
  line.quantity = 4;
  line.item = &item;
  line.catalogElement = &element;
  line.thumbnail = &picture;
  line.attributes.Set(u"Colour", u"Oak");
  line.options.Set(u"Cushion", R<KXObject>(&option));

  KXBOMItem copy(line);
  KXBOMItem assigned;
  assigned = line;
  for (KXBOMItem* other : {&copy, &assigned}) {
    EXPECT_EQ(other->item.Get(), &item);
    EXPECT_EQ(other->catalogElement.Get(), &element);
    EXPECT_EQ(other->thumbnail.Get(), &picture);
    EXPECT_EQ(other->options.Get(u"Cushion").Get(), &option);
    EXPECT_EQ(other->quantity, 4);
    other->attributes.Set(u"Colour", u"Walnut");
    other->description = u"Table";
  }
  EXPECT_EQ(line.attributes.Get(u"Colour"), KXString(u"Oak"));
  EXPECT_EQ(line.description, KXString(u"Chair"));
  // Lines release their references and delete nothing: the objects outlive them.
}

}  // namespace
