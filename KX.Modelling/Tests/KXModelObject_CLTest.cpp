// The undo record of model objects: its layout (golden bytes), exact round
// trips of every group, what a rollback clears and keeps, and hostile
// records (a wrong magic or version, negative or oversized counts, every
// truncation).

#include <gtest/gtest.h>

#include <string>

#include "KXModelTestClasses.h"
#include "KXModelTestRecords.h"
#include "KXModelObject_CL.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestUtf8.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

template <class T>
KXTList<T> List(std::initializer_list<T> values) {
  KXTList<T> out;
  for (T const& v : values) out.Add(v);
  return out;
}

class SpecificationCLTest : public ::testing::Test {
 protected:
  void SetUp() override { KXTestRegisterModel(); }
  KXSpecification_CL item{KXString(u"KXTestPart")};
};

TEST_F(SpecificationCLTest, RecordLayout) {
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  Own own(part);
  part->SetID(u"c1");
  ASSERT_EQ(part->_SetDouble(KXString(u"width"), 0.5, 0), 0);
  EXPECT_EQ(
      KXTest::BytesHex(KXTestRecord(item, part)),
      KXTest::BytesHex(KXTest::FromHex("81031800 02000000 00000000 0000 02006300 3100 00000000 ffffffff"
                                       " 00000000"                                              // strings
                                       " 01000000 0500 7700690064007400 6800 000000000000e03f"  // doubles
                                       " 00000000 00000000"                                     // definers, integers
                                       " 01000000 0500 43006f0064006500 7300 00000000"          // integer lists
                                       " 01000000 0400 5400610067007300 00000000"               // string lists
                                       " 02000000 0500 5000610072007400 7300 00000000 0400 5200650066007300 00000000"
                                       " ffffffff ffffffff 00000000")));
}

TEST_F(SpecificationCLTest, RollbackRestoresEveryGroupExactly) {
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  auto* shape = new KXTestPart;
  auto* x = new KXTestPart;
  auto* y = new KXTestPart;
  auto* z = new KXTestPart;
  auto* user = new KXTestPart;
  Own o1(part), o2(shape), o3(x), o5(z), o6(user);
  part->SetID(u"p");
  part->SetLabel(u"Part \u00e9");
  ASSERT_EQ(part->_SetString(KXString(u"title"), KXString(u"t\u00e9\n"), 0), 0);
  ASSERT_EQ(part->_SetDouble(KXString(u"width"), 0.1, 0), 0);
  ASSERT_EQ(part->_SetInteger(KXString(u"count"), -3, 0), 0);
  ASSERT_EQ(part->_SetSpec(KXString(u"shape"), SRef(shape), 0), 0);
  ASSERT_EQ(part->_SetStringList(KXString(u"Tags"), List<KXString>({KXString(u"a"), KXString(u"b")})), 0);
  ASSERT_EQ(part->_SetIntegerList(KXString(u"Codes"), List<int>({1, 2})), 0);
  ASSERT_EQ(part->_AddSpec(KXString(u"Parts"), SRef(x)), 0);
  ASSERT_EQ(part->_AddSpec(KXString(u"Parts"), SRef(y)), 0);
  ASSERT_EQ(part->_AddSpec(KXString(u"Parts"), SRef(z)), 0);
  ASSERT_EQ(user->_SetSpec(KXString(u"shape"), SRef(part), 0), 0);  // a father
  part->SetDuplicatedFrom(R<KXSpecificationBase>(shape), 0);
  std::string saved = KXTestRecord(item, part);

  // Change every group, including what was undefined at save time.
  part->SetLabel(u"other");
  ASSERT_EQ(part->_SetString(KXString(u"title"), KXString(u"changed"), 0), 0);
  ASSERT_EQ(part->_RemoveDouble(KXString(u"width"), 0), 0);
  ASSERT_EQ(part->_SetInteger(KXString(u"count"), 9, 0), 0);
  ASSERT_EQ(part->_RemoveSpec(KXString(u"shape"), 0), 0);
  ASSERT_EQ(part->_AddSpec(KXString(u"Refs"), SRef(x)), 0);
  ASSERT_EQ(user->_RemoveSpec(KXString(u"shape"), 0), 0);
  ASSERT_EQ(KXTestRollback(item, saved, part), 0);
  EXPECT_EQ(KXTest::BytesHex(KXTestRecord(item, part)), KXTest::BytesHex(saved));
  double width = 0;
  ASSERT_EQ(part->_GetDouble(KXString(u"width"), width), 0);
  EXPECT_EQ(width, 0.1);  // the whole double
  EXPECT_EQ(part->GetLabel(), u"Part \u00e9");
  EXPECT_EQ(KXTestFatherCount(*part, *user), 1);
  EXPECT_EQ(part->_duplicatedFrom.Get(), shape);

  // A member deleted meanwhile is dropped; its neighbours keep their order.
  delete y;
  ASSERT_EQ(KXTestRollback(item, saved, part), 0);
  KXTList<SRef> parts;
  ASSERT_EQ(part->_GetSpecs_NoTest(KXString(u"Parts"), parts), 0);
  ASSERT_EQ(parts.GetCount(), 2);
  EXPECT_EQ(parts[0].Get(), x);
  EXPECT_EQ(parts[1].Get(), z);
}

TEST_F(SpecificationCLTest, EmptySavedIdKeepsTheCurrentOne) {
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  Own own(part);
  std::string saved = KXTestRecord(item, part);  // no ID yet: written empty
  part->SetID(u"kept");
  ASSERT_EQ(KXTestRollback(item, saved, part), 0);
  // Restoring "no ID" would leave the document's table naming the object
  // while the next save invents another ID.
  EXPECT_EQ(part->_id, u"kept");
}

TEST_F(SpecificationCLTest, HostileRecordsAreRefused) {
  KXTestDocumentScope scope;
  auto* part = new KXTestPart;
  Own own(part);
  part->SetID(u"h");
  ASSERT_EQ(part->_SetString(KXString(u"title"), KXString(u"x"), 0), 0);
  ASSERT_EQ(part->_SetIntegerList(KXString(u"Codes"), List<int>({5})), 0);
  std::string good = KXTestRecord(item, part);
  auto withInt = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
  };
  // Offsets: magic 0, version 4, strings count after result, label, ID "h",
  // spare and declarative: 4 + 4 + 4 + 2 + 4 + 4 + 4 = 26.
  struct Case {
    char const* what;
    std::string bytes;
    char const* key;
  };
  Case const cases[] = {
      {"plain item magic", withInt(0, 135297), "KXSpecification_CL.RollbackWithBadMagic"},
      {"version 1", withInt(4, 1), "KXSpecification_CL.RollbackWithBadVersion"},
      {"negative count", withInt(26, 0xffffffffu), "KXSpecification_CL.RollbackWithBadCount"},
      {"huge count", withInt(26, 0x7fffffffu), "KXSpecification_CL.RollbackWithBadCount"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FAILS_WITH(KXTestRollback(item, c.bytes, part), c.key);
  }
  EXPECT_FAILS_WITH(KXTestRollback(item, good, nullptr), "KXSpecification_CL.NoObjectAtRollBack");
  // A record naming a list the class lacks (a part's list read by another
  // class) fails and says which.
  auto* other = new KXTestOther;
  Own ownOther(other);
  KXSpecification_CL otherItem{KXString(u"KXTestOther")};
  EXPECT_FAILS_WITH(KXTestRollback(otherItem, good, other), "KXSpecification_CL.RollbackWithUnknownProperty");

  // Every truncation fails at its first missing field.
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(KXTestRollback(item, good.substr(0, size), part), 1);
  }
  ASSERT_EQ(KXTestRollback(item, good, part), 0);
  EXPECT_EQ(KXTest::BytesHex(KXTestRecord(item, part)), KXTest::BytesHex(good));

  // A class no factory knows cannot be made for the undo of a deletion.
  KXSpecification_CL unknown{KXString(u"KXNoSuchClass")};
  KXObject* made = nullptr;
  EXPECT_FAILS_WITH(unknown.Instanciate(made), "KXSpecification_CL.NotAbleToInstanciateObjectFromClassName");
  EXPECT_EQ(made, nullptr);
}

}  // namespace
