// The store of derived data of repository documents: what is entered comes
// back byte for byte under its document and name, the document's parameters
// play no part, and an absent datum is an error.

#include "KXCMDerivedData.h"

#include <gtest/gtest.h>

#include <string>

#include "KXStream.h"
#include "KXTestErrors.h"

namespace {

/// The whole content of the datum, or "(none)" when GetStream fails.
std::string Datum(KXString const& url, KXString const& name) {
  R<KXStream> stream;
  if (KXCMDerivedData::Get()->GetStream(url, name, stream)) return "(none)";
  std::string bytes;
  char c;
  unsigned done;
  while (stream->Read(&c, 1, done) == 0 && done == 1) bytes += c;
  delete stream.Get();
  return bytes;
}

TEST(KXCMDerivedDataTest, DataComeBackUnderTheirDocumentAndName) {
  R<KXCMDerivedData> store = KXCMDerivedData::Get();
  ASSERT_NE(store.Get(), nullptr);
  EXPECT_EQ(store.Get(), KXCMDerivedData::Get().Get());  // one store per process
  ASSERT_EQ(store->RemoveAll(), 0);

  KXString const doc(u"kxcm://doc/name/Models/chair.kx3");
  ASSERT_EQ(store->SetData(doc, u"KX3_BB", "box", 3), 0);
  ASSERT_EQ(store->SetData(doc, u"Other", "o\0x", 3), 0);
  EXPECT_EQ(Datum(doc, u"KX3_BB"), "box");
  EXPECT_EQ(Datum(doc, u"Other"), std::string("o\0x", 3));
  EXPECT_EQ(Datum(doc + u"?Seat=Oak", u"KX3_BB"), "box");  // parameters are not the document's address

  ASSERT_EQ(store->SetData(doc + u"?x=1", u"KX3_BB", "new", 3), 0);  // replaces, under the same address
  EXPECT_EQ(Datum(doc, u"KX3_BB"), "new");
  ASSERT_EQ(store->SetData(doc, u"Empty", nullptr, 0), 0);
  EXPECT_EQ(Datum(doc, u"Empty"), "");

  R<KXStream> stream;
  EXPECT_FAILS_WITH(store->GetStream(u"kxcm://doc/name/Models/table.kx3", u"KX3_BB", stream), "GetStream.NotFound");
  EXPECT_EQ(stream.Get(), nullptr);
  EXPECT_FAILS_WITH(store->GetStream(doc, u"kx3_bb", stream), "GetStream.NotFound");  // names are exact

  ASSERT_EQ(store->RemoveAll(), 0);
  EXPECT_EQ(Datum(doc, u"KX3_BB"), "(none)");
}

}  // namespace
