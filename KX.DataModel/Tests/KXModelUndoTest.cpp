// Undo of a scripted set of edits on data-model objects through the change
// log: every object's whole state (its undo record) after the undo equals
// the state before the edits.

#include <gtest/gtest.h>

#include <string>

#include "KXChangeLog.h"
#include "KXDataModelClasses.h"
#include "KXLinkManager.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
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

}  // namespace
