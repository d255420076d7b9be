// Undo of a scripted set of edits on data-model objects through the change
// log: every object's whole state (its undo record) after the undo equals
// the state before the edits.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "KXChangeLog.h"
#include "KXConstant.h"
#include "KXContainer.h"
#include "KXExpression.h"
#include "KXDataModelClasses.h"
#include "KXLinkManager.h"
#include "KXMathFactory.h"
#include "KXTriple.h"
#include "KXVariable.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXVocabulary.h"

namespace {

std::string State(KXObject* object) {
  R<KXChangeLogItem> item = KXChangeLog::FindItem(object);
  EXPECT_TRUE(item);
  if (!item) return std::string();
  KXStreamBufferMemory memory;
  EXPECT_EQ(item->Save(R<KXObject>(object), memory), 0);
  return std::string(reinterpret_cast<char const*>(memory.GetBuffer()), memory.GetSize64());
}

/// Every property holding a local value or a definer, and every list, by
/// name and kind, with model objects by their ID: a dump independent of the
/// record's layout.
std::string Dump(KXSpecification* spec) {
  std::string out = "id=" + KXTest::Utf8(spec->_id) + " label=" + KXTest::Utf8(spec->_label) + "\n";
  for (auto it = spec->_GetAllInteger(); it.Next();) {
    KXString name;
    int value = 0;
    (void)it.Get(name, value);
    out += "int " + KXTest::Utf8(name) + "=" + std::to_string(value) + "\n";
  }
  for (auto it = spec->_GetAllDouble(); it.Next();) {
    KXString name;
    double value = 0;
    (void)it.Get(name, value);
    out += "double " + KXTest::Utf8(name) + "=" + std::to_string(value) + "\n";
  }
  for (auto it = spec->_GetAllString(); it.Next();) {
    KXString name, value;
    (void)it.Get(name, value);
    out += "string " + KXTest::Utf8(name) + "=" + KXTest::Utf8(value) + "\n";
  }
  for (auto it = spec->_GetAllSpecification(0); it.Next();) {
    KXString name;
    R<KXSpecification> definer;
    (void)it.Get(name, definer);
    out += "defined " + KXTest::Utf8(name) + "=" + (definer ? KXTest::Utf8(definer->_id) : "null") + "\n";
  }
  for (auto it = spec->_GetAllSpecList(0); it.Next();) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = it.Get(name);
    out += "list " + KXTest::Utf8(name) + "=";
    for (R<KXSpecification> const& member : members) out += (member ? KXTest::Utf8(member->_id) : "null") + ",";
    out += "\n";
  }
  return out;
}

class SpecificationUndo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(KXSpecification::ReadDataModel(), 0) << KXTest::ErrorKeys(); }
};

TEST_F(SpecificationUndo, EditsUndoneGiveTheSameStates) {
  KXTestDocumentScope scope;
  auto* manager = new KXLinkManager;
  auto* first = new KXLink;
  auto* second = new KXLink;
  KXObjectDeleteHandler<KXSpecification> own(manager);
  manager->SetID(u"links");
  first->SetID(u"first");
  ASSERT_EQ(first->_SetString(KXString(u"targetID"), KXString(u"t1"), 0), 0);
  (void)first->SetURI(KXString(u"file:one"));
  ASSERT_EQ(manager->_AddSpec(KX_Specifications, R<KXSpecification>(first)), 0);
  std::string managerBefore = State(manager), firstBefore = State(first);

  // The edits, in a log of their own.
  KXChangeLog edits;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
  (void)first->SetURI(KXString(u"file:changed"));              // set
  ASSERT_EQ(first->_RemoveString(KXString(u"targetID"), 0), 0);  // undefine
  first->SetLabel(u"labelled");                                 // label
  ASSERT_EQ(manager->_AddSpec(KX_Specifications, R<KXSpecification>(second)), 0);  // list add
  (void)second->GetID();                                        // first ID
  EXPECT_FALSE(edits.IsEmpty());

  ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  EXPECT_EQ(State(manager), managerBefore);
  EXPECT_EQ(State(first), firstBefore);
  KXTList<R<KXSpecification>> links = manager->GetLinks();
  ASSERT_EQ(links.GetCount(), 1);
  EXPECT_EQ(links[0].Get(), first);
  delete second;
}

TEST_F(SpecificationUndo, ValueEditsAndADeletionAreUndoneAndReplayed) {
  KXTestDocumentScope scope;
  auto* math = new KXMathFactory;
  auto* manager = new KXLinkManager;
  KXObjectDeleteHandler<KXSpecification> own1(math), own2(manager);
  math->SetID(u"math");
  manager->SetID(u"links");
  scope.Document().SetMathFactory(R<KXMathFactory>(math));
  R<KXVariable> v = math->CreateVariable(KXString(u"v"), KXAttribute::Double);
  v->SetValue(1.5, 0);
  auto* constant = new KXConstantS;
  auto* triple = new KXTriple;
  auto* first = new KXLink;
  auto* doomed = new KXLink;
  KXObjectDeleteHandler<KXSpecification> own3(constant), own4(triple);
  constant->SetID(u"c");
  triple->SetID(u"t");
  first->SetID(u"first");
  doomed->SetID(u"doomed");
  ASSERT_EQ(constant->_SetString(KXString(u"value"), KXString(u"text"), 0), 0);
  ASSERT_EQ(triple->_SetDouble(KXString(u"x"), 0.1, 0), 0);
  ASSERT_EQ(doomed->_SetString(KXString(u"targetID"), KXString(u"d"), 0), 0);
  ASSERT_EQ(manager->_AddSpec(KX_Specifications, R<KXSpecification>(first)), 0);
  ASSERT_EQ(manager->_AddSpec(KX_Specifications, R<KXSpecification>(doomed)), 0);
  KXSpecification* const objects[] = {math, manager, v.Get(), constant, triple, first};
  std::vector<std::string> states, dumps;
  for (KXSpecification* o : objects) {
    states.push_back(State(o));
    dumps.push_back(Dump(o));
  }

  KXSpecification* second = nullptr;
  auto edit = [&] {
    v->SetValue(2.5, 0);                                                            // set a variable
    ASSERT_EQ(constant->_RemoveString(KXString(u"value"), 0), 0);                    // undefine
    ASSERT_EQ(triple->_SetSpec(KXString(u"y"), R<KXSpecification>(v), 0), 0);        // define by a variable
    triple->_SetDoubleVar(KXString(u"z"), 4, 0);                                     // a new anonymous one
    first->SetLabel(u"labelled");                                                    // label
    second = new KXLink;
    ASSERT_EQ(manager->_AddSpec(KX_Specifications, R<KXSpecification>(second)), 0);  // list add
    (void)second->GetID();                                                           // first ID
    R<KXSpecification> dying(doomed);
    ASSERT_EQ(manager->_DeleteSpec(KX_Specifications, dying), 0);                    // delete
  };
  std::vector<std::string> edited;
  {
    KXChangeLog edits;
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
    edit();
    for (KXSpecification* o : objects) edited.push_back(Dump(o));
    R<KXSpecification> made(second);
    ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
    EXPECT_FALSE(made);  // undoing its creation deleted the new link
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  }
  for (size_t i = 0; i < std::size(objects); ++i) {
    SCOPED_TRACE(KXTest::Utf8(objects[i]->_id));
    EXPECT_EQ(State(objects[i]), states[i]);
    EXPECT_EQ(Dump(objects[i]), dumps[i]);
  }
  // The deleted link is back, with its state, in its place.
  KXTList<R<KXSpecification>> links = manager->GetLinks();
  ASSERT_EQ(links.GetCount(), 2);
  EXPECT_EQ(links[0].Get(), first);
  ASSERT_TRUE(links[1]);
  EXPECT_EQ(links[1]->_id, u"doomed");
  EXPECT_EQ(scope.Document().GetObject(KXString(u"doomed")).Get(), links[1].Get());
  KXString target;
  ASSERT_EQ(links[1]->_GetString(KXString(u"targetID"), target), 0);
  EXPECT_EQ(target, u"d");
  doomed = static_cast<KXLink*>(links[1].Get());

  // The same edits again give the edited state again.
  KXChangeLog again;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&again));
  edit();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  for (size_t i = 0; i < std::size(objects); ++i) {
    SCOPED_TRACE(KXTest::Utf8(objects[i]->_id));
    std::string dump = Dump(objects[i]);
    if (objects[i] == manager || objects[i] == triple) {
      // The new link and the new anonymous variable are other objects.
      EXPECT_EQ(dump.size(), edited[i].size());
    } else {
      EXPECT_EQ(dump, edited[i]);
    }
  }
}

TEST_F(SpecificationUndo, FormulaChangesAndDeletionsAreUndone) {
  KXTestDocumentScope scope;
  auto* math = new KXMathFactory;
  KXObjectDeleteHandler<KXSpecification> own(math);
  R<KXVariable> a = math->CreateVariable(KXString(u"a"), KXAttribute::Double);
  a->SetValue(1, 0);
  R<KXExpression> kept = math->CreateExpression(KXString(u"f"), KXAttribute::Double, KXString(u"[a]+1"));
  R<KXExpression> doomed = math->CreateExpression(KXString(u"g"), KXAttribute::Integer, KXString(u"a*10"));
  EXPECT_EQ(kept->EvalDouble(), 2);
  EXPECT_EQ(doomed->EvalDouble(), 10);
  std::string const mathBefore = State(math), aBefore = State(a.Get()), keptBefore = State(kept.Get());

  KXChangeLog edits;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
  kept->SetExpression(KXString(u"[a]+2"));
  EXPECT_EQ(kept->EvalDouble(), 3);
  R<KXSpecification> dying(doomed.Get());
  ASSERT_EQ(math->_DeleteSpec(KX_Specifications, dying), 0);
  EXPECT_FALSE(doomed);
  ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));

  EXPECT_EQ(kept->GetExpression(), u"[a]+1");
  EXPECT_EQ(kept->EvalDouble(), 2);
  R<KXSpecification> back = scope.Document().GetObject(KXString(u"g"));
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->GetType().Is(KXExpression::GetClassType()));
  auto* formula = static_cast<KXExpression*>(back.Get());
  EXPECT_EQ(formula->GetExpression(), u"a*10");
  EXPECT_EQ(formula->GetAttributeType(), KXAttribute::Integer);
  EXPECT_EQ(formula->EvalDouble(), 10);
  EXPECT_EQ(State(math).size(), mathBefore.size());
  EXPECT_EQ(State(a.Get()), aBefore);
  EXPECT_EQ(State(kept.Get()), keptBefore);
  // Still a father of the value it names.
  a->SetValue(4, 0);
  EXPECT_EQ(kept->EvalDouble(), 5);
  EXPECT_EQ(formula->EvalDouble(), 40);
}

TEST_F(SpecificationUndo, UnusedContainerMembersComeBackAndTheListIsLoggedTwice) {
  KXTestDocumentScope scope;
  auto* container = new KXContainer;
  KXObjectDeleteHandler<KXSpecification> own(container);
  container->SetID(u"box");
  char16_t const* const ids[] = {u"p0", u"p1", u"p2", u"p3"};
  std::vector<std::string> members;
  for (char16_t const* id : ids) {
    auto* member = new KXPosition;
    member->SetID(id);
    ASSERT_EQ(container->_AddSpec(KX_Specifications, R<KXSpecification>(member)), 0);
    members.push_back(Dump(member));
  }
  std::string const containerBefore = Dump(container);

  KXChangeLog edits;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
  container->DeleteUnUsedSpecs();
  KXTList<R<KXSpecification>> left;
  ASSERT_EQ(container->_GetSpecs_NoTest(KX_Specifications, left), 0);
  EXPECT_EQ(left.count, 0);
  // The whole list goes to the log before the first removal and after the
  // last one, not at every removal.
  KXInteger const boxID = KXChangeLogItem::GetID(container);
  int listStates = 0;
  for (KXChangeLog::Stream const& record : edits.GetRecords())
    if (record.id == boxID && record.kind == KXChangeLog::State) ++listStates;
  EXPECT_EQ(listStates, 2);

  ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));
  EXPECT_EQ(Dump(container), containerBefore);
  for (size_t i = 0; i < members.size(); ++i) {
    R<KXSpecification> back = scope.Document().GetObject(KXString(ids[i]));
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(back.Get()), members[i]);
  }
}

// A container destroyed with the members it owns comes back whole on undo,
// and again when the objects the undo brought back are destroyed and undone
// in their turn (their change-log ids now name other addresses).
TEST_F(SpecificationUndo, ADestroyedContainerComesBackWithItsMembersTwice) {
  KXTestDocumentScope scope;
  auto* container = new KXContainer;
  container->SetID(u"box");
  char16_t const* const ids[] = {u"q0", u"q1", u"q2", u"q3", u"q4"};
  std::vector<std::string> members;
  for (char16_t const* id : ids) {
    auto* member = new KXPosition;
    member->SetID(id);
    member->SetIsAggregatedBy(R<KXObject>(container));
    ASSERT_EQ(container->_AddSpec(KX_Specifications, R<KXSpecification>(member)), 0);
    members.push_back(Dump(member));
  }
  std::string const containerBefore = Dump(container);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    R<KXSpecification> box = scope.Document().GetObject(KXString(u"box"));
    ASSERT_TRUE(box);
    KXChangeLog edits;
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&edits));
    delete box.Get();
    for (char16_t const* id : ids) EXPECT_FALSE(scope.Document().GetObject(KXString(id)));
    ASSERT_EQ(edits.Rollback(), 0) << KXTest::ErrorKeys();
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&scope.Log()));

    box = scope.Document().GetObject(KXString(u"box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(Dump(box.Get()), containerBefore);
    for (size_t i = 0; i < members.size(); ++i) {
      R<KXSpecification> back = scope.Document().GetObject(KXString(ids[i]));
      ASSERT_TRUE(back);
      EXPECT_EQ(Dump(back.Get()), members[i]);
      EXPECT_GE(KXChangeLogItem::GetID(back.Get()), 0);
    }
  }
  KXTList<R<KXSpecification>> all;
  for (KXInteger i = 0; i < scope.Document().GetObjects().GetCount(); ++i) all.Add(scope.Document().GetObjects().At(i));
  for (R<KXSpecification> const& spec : all) delete spec.Get();
}

}  // namespace
