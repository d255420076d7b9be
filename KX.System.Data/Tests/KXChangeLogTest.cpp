// The change log: states, creations and deletions rolled back in their three
// passes, the id registry, logging switched off, swapping the bytes to a file
// and back, a failed save that must not spoil the rest of the log, and the
// plain record header.

#include <gtest/gtest.h>

#include <string>

#include "KXChangeLog.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXXmlDom.h"

namespace {

// A logged class: a value and a flag that makes its item's Save fail.
class KXTestLogged : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXTestLogged() { ++alive; }
  ~KXTestLogged() override { --alive; }
  KXInteger value = 0;
  bool failSave = false;
  static int alive;
};
int KXTestLogged::alive = 0;
KX_DEFINE_TYPE(KXTestLogged, KXObject)

// A class derived from it, without an item of its own.
class KXTestLoggedChild : public KXTestLogged {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KXTestLoggedChild, KXTestLogged)

// Plain binary records: magic, version, value.
class KXTestLogged_CL : public KXChangeLogItem {
 public:
  explicit KXTestLogged_CL(KXString const& className) : KXChangeLogItem(className) {}
  int Instanciate(KXObject*& object) override {
    object = new KXTestLogged;
    return 0;
  }
  int Save(R<KXObject> const& object, KXStream& stream) override {
    auto* o = static_cast<KXTestLogged*>(object.Get());
    if (WriteHeader(stream)) return 1;
    if (o->failSave) {
      KXError::SetNonSystemError("KX.System.Data/Tests/KXChangeLogTest", __LINE__, "Save.Refused");
      return 1;
    }
    return stream.WriteInt(o->value);
  }
  int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override {
    auto* o = static_cast<KXTestLogged*>(object.Get());
    return ReadHeader(stream) || stream.ReadInt(o->value);
  }
};

// A class whose item keeps its state as XML, through the base's Save and Rollback.
class KXTestXmlLogged : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXInteger count = 0;
  KXFloat ratio = 0;
};
KX_DEFINE_TYPE(KXTestXmlLogged, KXObject)

class KXTestXmlLogged_CL : public KXChangeLogItem {
 public:
  explicit KXTestXmlLogged_CL(KXString const& className) : KXChangeLogItem(className) {}
  int Instanciate(KXObject*& object) override {
    object = new KXTestXmlLogged;
    return 0;
  }
  int SaveXML(R<KXObject> const& object, KXXmlDom& dom) override {
    auto* o = static_cast<KXTestXmlLogged*>(object.Get());
    dom.name = u"State";
    Stream(dom, KXString(u"count"), o->count);
    Stream(dom, KXString(u"ratio"), o->ratio);
    return 0;
  }
  int RollbackXML(KXXmlDom const& dom, R<KXObject> const& object) override {
    auto* o = static_cast<KXTestXmlLogged*>(object.Get());
    Unstream(dom, KXString(u"count"), o->count);
    Unstream(dom, KXString(u"ratio"), o->ratio);
    return 0;
  }
};

int const registered = KXRegisterChangeLogItem(KXString(u"KXTestLogged_CL"),
                                               [](KXString const& c) -> KXChangeLogItem* {
                                                 return new KXTestLogged_CL(c);
                                               }) +
                       KXRegisterChangeLogItem(KXString(u"KXTestXmlLogged_CL"),
                                               [](KXString const& c) -> KXChangeLogItem* {
                                                 return new KXTestXmlLogged_CL(c);
                                               });

KXTestLogged* Value(KXInteger id) { return static_cast<KXTestLogged*>(KXChangeLogItem::GetObject(id).Get()); }

class KXChangeLogTest : public ::testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  KXChangeLog log;

  void SetUp() override {
    (void)registered;
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
  }
  void TearDown() override { KXChangeLog::SetCurrentLog(R<KXChangeLog>()); }

  static KXTestLogged* Create(KXInteger value) {
    auto* o = new KXTestLogged;
    o->value = value;
    KXChangeLog::LogCreate(o, o->GetType().GetName());
    return o;
  }
  static void Destroy(KXTestLogged* o) {
    KXChangeLog::LogDelete(o, o->GetType().GetName());
    delete o;
  }
};

TEST_F(KXChangeLogTest, StatesComeBackAndTheOldestWins) {
  KXTestLogged object;
  object.value = 1;
  ASSERT_EQ(KXChangeLog::Save(&object), 0);
  object.value = 2;
  ASSERT_EQ(KXChangeLog::Save(&object), 0);
  object.value = 3;
  EXPECT_EQ(log.GetRecords().count, 2);
  EXPECT_EQ(log.GetMemSize(), 2u * 12);  // magic, version, value
  ASSERT_EQ(log.Rollback(), 0);
  EXPECT_EQ(object.value, 1);
  EXPECT_FALSE(KXChangeLog::IsRollbacking());
}

TEST_F(KXChangeLogTest, CreationsAreUndoneAndDeletionsRestoredUnderTheirIds) {
  KXChangeLog::SetCurrentLog(R<KXChangeLog>());
  auto* kept = new KXTestLogged;
  kept->value = 7;
  KXInteger keptId = KXChangeLog::LogExist(kept);
  ASSERT_GE(keptId, 0);
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));

  int before = KXTestLogged::alive;
  KXTestLogged* added = Create(5);
  KXInteger addedId = KXChangeLogItem::GetID(added);
  ASSERT_GE(addedId, 0);
  KXTestLogged* transient = Create(9);
  Destroy(transient);  // created and deleted in the same transaction
  Destroy(kept);
  EXPECT_EQ(KXChangeLogItem::GetObject(keptId), nullptr);

  ASSERT_EQ(log.Rollback(), 0);
  EXPECT_EQ(KXChangeLogItem::GetObject(addedId), nullptr);  // the creation is undone
  ASSERT_NE(Value(keptId), nullptr);                         // re-created under its old id
  EXPECT_EQ(Value(keptId)->value, 7);
  EXPECT_EQ(KXChangeLogItem::GetObjectType(keptId), KXString(u"KXTestLogged"));
  EXPECT_EQ(KXTestLogged::alive, before);  // the transient one ended deleted again
  delete Value(keptId);
}

TEST_F(KXChangeLogTest, NothingIsLoggedWhileSwitchedOff) {
  KXTestLogged object;
  KXInteger id = KXChangeLog::LogExist(&object);
  ASSERT_GE(id, 0);
  auto* other = new KXTestLogged;
  {
    KXChangeLogDisabler off;
    {
      KXChangeLogDisabler nested;
    }
    EXPECT_NE(KXChangeLog::IsRollbacking(), 0);  // the inner scope's end does not switch logging on
    EXPECT_EQ(KXChangeLog::Save(&object), 0);
    KXChangeLog::LogCreate(other, other->GetType().GetName());
    EXPECT_EQ(KXChangeLog::LogExist(other), -1);
    EXPECT_EQ(KXChangeLogItem::GetID(other), -1);
    KXChangeLog::LogDelete(&object, object.GetType().GetName());  // only forgets the id
  }
  EXPECT_EQ(KXChangeLog::IsRollbacking(), 0);
  delete other;
  EXPECT_TRUE(log.IsEmpty());
  EXPECT_EQ(KXChangeLogItem::GetID(&object), -1);
}

TEST_F(KXChangeLogTest, TheIdRegistryRefusesWhatItDoesNotHold) {
  EXPECT_EQ(KXChangeLogItem::GetID(nullptr), -1);
  EXPECT_EQ(KXChangeLogItem::CreateID(nullptr), -1);
  EXPECT_FAILS_WITH(KXChangeLogItem::DeleteID(0x7FFFFFF0), "ChangeLogItem.TryToDeleteANonExistingID");
  R<KXStreamBufferMemory> last;
  EXPECT_FAILS_WITH(KXChangeLogItem::GetLastStream(0x7FFFFFF0, last), "GetLastStream.StreamNotFound");

  // An object first seen under its base class is logged under its own class
  // from the next call on.
  KXTestLoggedChild child;
  KXInteger id = KXChangeLogItem::CreateID(&child);
  ASSERT_EQ(KXChangeLogItem::Resurect(id, &child, KXString(u"KXTestLogged")), 0);
  EXPECT_EQ(KXChangeLogItem::GetObjectType(id), KXString(u"KXTestLogged"));
  EXPECT_EQ(KXChangeLogItem::GetObjectType(id), KXString(u"KXTestLoggedChild"));
  EXPECT_EQ(KXChangeLog::FindItem(&child)->GetName(), KXString(u"KXTestLoggedChild"));
  EXPECT_EQ(KXChangeLogItem::DeleteID(id), 0);
  // Ids are never reused.
  KXInteger again = KXChangeLogItem::CreateID(&child);
  EXPECT_GT(again, id);
  EXPECT_EQ(KXChangeLogItem::DeleteID(again), 0);
}

// Forgetting one id leaves every other id answering for its object, also
// when an id was moved to another object (as a rollback does) and its first
// address was then given a new id.
TEST_F(KXChangeLogTest, ForgettingAnIdLeavesEveryOtherIdAnswering) {
  KXTestLogged objects[5];
  KXInteger ids[5];
  for (int i = 0; i < 5; ++i) ids[i] = KXChangeLogItem::CreateID(&objects[i]);
  KXTestLogged moved;
  ASSERT_EQ(KXChangeLogItem::Resurect(ids[1], &moved, KXString(u"KXTestLogged")), 0);
  EXPECT_EQ(KXChangeLogItem::GetID(&objects[1]), -1);
  KXInteger const renewed = KXChangeLogItem::CreateID(&objects[1]);
  EXPECT_GT(renewed, ids[4]);

  // Who answers which id after each step; -1: no id.
  struct Step {
    int forget;  // index into ids, or 5 for renewed
    KXInteger expected[6];  // objects 0 to 4, then moved
  };
  KXInteger const all[6] = {ids[0], ids[1], ids[2], ids[3], ids[4], renewed};
  // Forgetting the moved id must leave the renewed one on its old address.
  Step const steps[] = {
      {1, {ids[0], renewed, ids[2], ids[3], ids[4], -1}},
      {3, {ids[0], renewed, ids[2], -1, ids[4], -1}},
      {0, {-1, renewed, ids[2], -1, ids[4], -1}},
      {5, {-1, -1, ids[2], -1, ids[4], -1}},
      {4, {-1, -1, ids[2], -1, -1, -1}},
      {2, {-1, -1, -1, -1, -1, -1}},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.forget);
    ASSERT_EQ(KXChangeLogItem::DeleteID(all[step.forget]), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KXChangeLogItem::GetID(&objects[i]), step.expected[i]) << i;
    EXPECT_EQ(KXChangeLogItem::GetID(&moved), step.expected[5]);
    EXPECT_FALSE(KXChangeLogItem::GetObject(all[step.forget]));
  }
  // A forgotten address takes a new id.
  KXInteger const fresh = KXChangeLogItem::CreateID(&objects[3]);
  EXPECT_GT(fresh, renewed);
  EXPECT_EQ(KXChangeLogItem::GetID(&objects[3]), fresh);
  EXPECT_EQ(KXChangeLogItem::DeleteID(fresh), 0);
}

TEST_F(KXChangeLogTest, BytesSwappedToAFileComeBackForTheRollback) {
  KXTestLogged object;
  object.value = 0;
  // More than the swap threshold: 12 bytes a record.
  int const saves = static_cast<int>(KXChangeLog::kSwapThreshold / 12) + 10;
  for (int i = 0; i < saves; ++i) {
    ASSERT_EQ(KXChangeLog::Save(&object), 0);
    object.value = i + 1;
  }
  KXUInteger size = log.GetMemSize();
  EXPECT_GT(size, KXChangeLog::kSwapThreshold);

  KXTest::TempDir dir;
  KXFilePath path(KXString::ConvertCP(dir.File("log.swap").c_str(), KXCP_UTF8));
  {
    KXStreamFile out;
    ASSERT_EQ(out.OpenWrite(path), 0);
    ASSERT_EQ(log.ToDisk(&out), 0);
    ASSERT_EQ(out.Close(), 0);
  }
  EXPECT_EQ(log.GetMemSize(), 0u);
  EXPECT_FALSE(log.IsEmpty());
  KXStreamFile in;
  ASSERT_EQ(in.OpenRead(path), 0);
  ASSERT_EQ(log.FromDisk(&in, size), 0);
  EXPECT_EQ(log.GetMemSize(), size);
  ASSERT_EQ(log.FromDisk(&in, size), 0);  // data present: nothing is read
  EXPECT_EQ(log.GetMemSize(), size);

  EXPECT_FAILS_WITH(log.ToDisk(nullptr), "ToDisk.InputStreamFileIsNull");
  EXPECT_FAILS_WITH(log.FromDisk(nullptr, 1), "FromDisk.InputStreamFileIsNull");

  ASSERT_EQ(log.Rollback(), 0);
  EXPECT_EQ(object.value, 0);
}

TEST_F(KXChangeLogTest, AFailedSaveDoesNotSpoilTheOtherUndos) {
  KXTestLogged good, bad;
  good.value = 1;
  bad.value = 1;
  bad.failSave = true;
  ASSERT_EQ(KXChangeLog::Save(&good), 0);
  EXPECT_FAILS_WITH(KXChangeLog::Save(&bad), "Save.Refused");
  good.value = 2;
  bad.value = 2;
  EXPECT_EQ(log.GetMemSize(), 12u);  // the half-written record's bytes are gone
  ASSERT_EQ(log.Rollback(), 0) << KXError::GetLastError().GetFirstKey();
  EXPECT_EQ(good.value, 1);
  EXPECT_EQ(bad.value, 2);
}

TEST_F(KXChangeLogTest, AForeignRecordFailsTheRollbackWithItsReason) {
  KXTestLogged_CL item(KXString(u"KXTestLogged"));
  KXTestLogged object;
  struct Case {
    int magic, version;
    char const* key;
  } const cases[] = {{135298, 1, "Rollback.BadMagic"}, {135297, 2, "Rollback.BadVersion"}};
  for (Case const& c : cases) {
    int record[3] = {c.magic, c.version, 5};
    KXStreamBufferConst bytes(record, sizeof record);
    EXPECT_EQ(item.Rollback(bytes, R<KXObject>(&object)), 1);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key);
  }

  // The same through a log whose bytes were damaged on disk: the rollback
  // stops with "Rollback.FAILED".
  object.value = 4;
  ASSERT_EQ(KXChangeLog::Save(&object), 0);
  KXTest::TempDir dir;
  KXStreamFile swap;
  ASSERT_EQ(swap.OpenWrite(KXFilePath(KXString::ConvertCP(dir.File("x").c_str(), KXCP_UTF8))), 0);
  ASSERT_EQ(log.ToDisk(&swap), 0);
  int record[3] = {1, 1, 1};
  KXStreamBufferConst damaged(record, sizeof record);
  ASSERT_EQ(log.FromDisk(&damaged, sizeof record), 0);
  EXPECT_FAILS_WITH(log.Rollback(), "Rollback.FAILED");
  EXPECT_FALSE(KXChangeLog::IsRollbacking());
}

TEST_F(KXChangeLogTest, XmlStatesRoundTripThroughTheBaseItem) {
  KXTestXmlLogged object;
  object.count = -42;
  object.ratio = 0.1f;
  ASSERT_EQ(KXChangeLog::Save(&object), 0);
  R<KXStreamBufferMemory> last;
  ASSERT_EQ(KXChangeLogItem::GetLastStream(KXChangeLogItem::GetID(&object), last), 0);
  std::string text(reinterpret_cast<char const*>(last->GetBuffer()), static_cast<size_t>(last->GetSize64()));
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding='UTF-8'?>", 0), 0u) << text;
  EXPECT_NE(text.find("count='-42'"), std::string::npos) << text;
  object.count = 3;
  object.ratio = 2;
  ASSERT_EQ(log.Rollback(), 0);
  EXPECT_EQ(object.count, -42);
  EXPECT_EQ(object.ratio, 0.1f);

  KXXmlDom dom;
  KXInteger i = 0;
  KXFloat f = 1;
  KXChangeLogItem::Unstream(dom, KXString(u"absent"), i);
  KXChangeLogItem::Unstream(dom, KXString(u"absent"), f);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(f, 0.0f);
  KXChangeLogItem::Stream(dom, KXString(u"n"), KXInteger(-2147483647 - 1));
  KXChangeLogItem::Unstream(dom, KXString(u"n"), i);
  EXPECT_EQ(i, -2147483647 - 1);
}

}  // namespace

namespace {

TEST(KXChangeLogProbeTest, TheDemonstrationRollsEveryKindOfChangeBack) {
  KXTest::RunResult r = KXTest::Probe({"changelog-demo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "start: kept=1 doomed=7\n"
            "changed: kept=3 (none) added=5\n"
            "records: 5, bytes: 70\n"
            "rolled back: kept=1 doomed=7 (none)\n");
}

}  // namespace
