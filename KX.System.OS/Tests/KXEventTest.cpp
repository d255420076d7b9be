// The event register: every event of the runtime is found by its name, also
// from an executable that never mentions the classes that declare them.

#include <gtest/gtest.h>

#include <string>

#include "KXEvent.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXThread.h"
#include "KXTimerEvent.h"

namespace {

using KXTest::Utf8;

char const* const kRuntimeEvents[] = {"KXThread::End", "KXTimerEvent::Timeout", "ThreadJumper::Jump"};

TEST(EventTest, TheRuntimeEventsAreRegisteredByName) {
  int found;
  EXPECT_EQ(*KXEvent::GetEvents().Get(u"KXThread::End", found), KXThread::GetEndEvent());
  EXPECT_TRUE(found);
  EXPECT_EQ(*KXEvent::GetEvents().Get(u"KXTimerEvent::Timeout", found), KXTimerEvent::GetTimeoutEvent());
  EXPECT_TRUE(found);
  KXEvent jump = *KXEvent::GetEvents().Get(u"ThreadJumper::Jump", found);
  ASSERT_TRUE(found);
  EXPECT_EQ(Utf8(jump.GetName()), "ThreadJumper::Jump");
  EXPECT_FALSE(!jump);
}

TEST(EventTest, TheRegisterSurvivesLinkingIntoAnotherExecutable) {
  for (char const* name : kRuntimeEvents) {
    KXTest::RunResult r = KXTest::Probe({"event-lookup", name});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, std::string(name) + "\n");
  }
  KXTest::RunResult missing = KXTest::Probe({"event-lookup", "KXThread::Nothing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "EventLookup.NotFound\n");
}

TEST(EventTest, LookUpByNameClimbsToTheParents) {
  static KXType const kind(KXString(u"EventTestThreadKind"), KXThread::GetClassType());
  EXPECT_EQ(KXEvent::GetEventByName(kind, u"End"), KXThread::End);
  EXPECT_EQ(KXEvent::GetEventByName(KXThread::GetClassType(), u"End"), KXThread::End);
  EXPECT_EQ(KXEvent::GetEventByName(KXTimerEvent::GetClassType(), u"Timeout"), KXTimerEvent::Timeout);
  EXPECT_EQ(KXEvent::GetEventByName(KXTimerEvent::GetClassType(), u"End"), KXEvent::Null);
  EXPECT_EQ(KXEvent::GetEventByName(kind, u"Timeout"), KXEvent::Null);
  EXPECT_EQ(KXEvent::GetEventByName(KXType::Null, u"End"), KXEvent::Null);
}

TEST(EventTest, EventsCompareByIdentityAndALaterRegistrationWins) {
  static char16_t const first[] = u"EventTest::Twice";
  static char16_t const second[] = u"EventTest::Twice";
  KXEvent a(first), b(second);
  EXPECT_NE(a, b);  // same text, two events
  EXPECT_EQ(a, KXEvent(first));
  KXEventRegister registerA(u"EventTest", u"Twice", a);
  KXEventRegister registerB(u"EventTest", u"Twice", b);
  int found;
  EXPECT_EQ(*KXEvent::GetEvents().Get(u"EventTest::Twice", found), b);
  EXPECT_TRUE(!KXEvent::Null);
}

}  // namespace
