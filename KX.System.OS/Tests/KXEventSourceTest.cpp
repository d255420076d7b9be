// Event sources: sending, callback lists, posting with the only-once rule.

#include <gtest/gtest.h>

#include <string>

#include "KXMainThreadSection.h"
#include "KXEventSource.h"

namespace {

class Source : public KXEventSource {
 public:
  static KXEvent const Changed, Other;
};
constexpr KXEvent const Source::Changed{u"Source::Changed"};
constexpr KXEvent const Source::Other{u"Source::Other"};

struct Listener : KXObject {
  std::string* log = nullptr;
  char mark = '?';
  R<Source> source;
  KXEventSource::CallbackID toRemove = 0;
  Listener* late = nullptr;

  void On(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument) {
    *log += mark;
    EXPECT_EQ(sender.GetObject(), source.Get());
    EXPECT_TRUE(event == Source::Changed || event == Source::Other);
    (void)argument;
  }
  void OnDeleteSource(R<KXObject> const& sender, KXEvent const&, R<KXObject> const&) {
    *log += mark;
    delete sender.GetObject();
  }
  void OnRemoveOther(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    *log += mark;
    source->RemoveCallback(toRemove);
  }
  void OnAddLate(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    *log += mark;
    source->AddCallback(R<KXObject>(late), Source::Changed, KXEventSource::Fn(&Listener::On));
  }
  void OnPostAgain(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    *log += mark;
    source->PostEvent(Source::Other);
  }
};

class EventSourceTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  std::string log;
  void SetUp() override { KXEventSource::SendEvents(); }
  Listener* Make(Source& s, char mark) {
    auto* l = new Listener;
    l->log = &log;
    l->mark = mark;
    l->source = &s;
    _owned.Add(R<KXObject>(l));
    return l;
  }
  void TearDown() override {
    for (R<KXObject> const& o : _owned) delete o.GetObject();
  }
  KXTList<R<KXObject>> _owned;
};

TEST_F(EventSourceTest, SendCallsMatchingCallbacksInOrderAndBackward) {
  Source s;
  Listener* a = Make(s, 'a');
  Listener* b = Make(s, 'b');
  Listener* c = Make(s, 'c');
  KXEventSource::CallbackID first = s.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
  EXPECT_EQ(s.AddCallback(R<KXObject>(b), Source::Other, KXEventSource::Fn(&Listener::On)), first + 1);
  s.AddCallback(R<KXObject>(c), Source::Changed, KXEventSource::Fn(&Listener::On));
  s.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));  // twice: called twice
  s.SendEvent(Source::Changed);
  EXPECT_EQ(log, "aca");
  log.clear();
  s.SendEventBackward(Source::Changed);
  EXPECT_EQ(log, "aca");
  log.clear();
  s.SendEvent(Source::Other);
  EXPECT_EQ(log, "b");
  log.clear();
  s.SendEvent(KXEvent::Null);
  EXPECT_EQ(log, "");
}

TEST_F(EventSourceTest, CallbackIdsCountUpFromFourThousandNinetySix) {
  Source s;
  Listener* a = Make(s, 'a');
  KXEventSource::CallbackID id = s.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
  EXPECT_GE(id, 0x1000);
  Source t;
  EXPECT_EQ(t.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On)), id + 1);
}

TEST_F(EventSourceTest, RemoveCallbackDropsEveryEntryOfTheId) {
  Source s;
  Listener* a = Make(s, 'a');
  Listener* b = Make(s, 'b');
  KXEventSource::CallbackID ida = s.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
  s.AddCallback(R<KXObject>(b), Source::Changed, KXEventSource::Fn(&Listener::On));
  s.RemoveCallback(12345);  // unknown: nothing changes
  EXPECT_EQ(s.GetCallbacks().count, 2);
  s.RemoveCallback(ida);
  EXPECT_EQ(s.GetCallbacks().count, 1);
  s.SendEvent(Source::Changed);
  EXPECT_EQ(log, "b");
}

TEST_F(EventSourceTest, ASendWorksOnACopyOfTheCallbackList) {
  Source s;
  Listener* adder = Make(s, 'A');
  Listener* late = Make(s, 'L');
  Listener* remover = Make(s, 'R');
  Listener* removed = Make(s, 'r');
  adder->late = late;
  s.AddCallback(R<KXObject>(adder), Source::Changed, KXEventSource::Fn(&Listener::OnAddLate));
  s.AddCallback(R<KXObject>(remover), Source::Changed, KXEventSource::Fn(&Listener::OnRemoveOther));
  remover->toRemove = s.AddCallback(R<KXObject>(removed), Source::Changed, KXEventSource::Fn(&Listener::On));
  s.SendEvent(Source::Changed);
  EXPECT_EQ(log, "ARr");  // added: not called now; removed: still called now
  log.clear();
  s.SendEvent(Source::Changed);
  EXPECT_EQ(log, "ARL");  // the second late one joins the next send
}

TEST_F(EventSourceTest, DeletedTargetsAreSkippedAndADeletedSourceEndsTheSend) {
  auto* s = new Source;
  Listener* a = Make(*s, 'a');
  auto* gone = new Listener;
  gone->log = &log;
  gone->mark = 'g';
  Listener* killer = Make(*s, 'k');
  Listener* after = Make(*s, 'z');
  s->AddCallback(R<KXObject>(gone), Source::Changed, KXEventSource::Fn(&Listener::On));
  s->AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
  s->AddCallback(R<KXObject>(killer), Source::Changed, KXEventSource::Fn(&Listener::OnDeleteSource));
  s->AddCallback(R<KXObject>(after), Source::Changed, KXEventSource::Fn(&Listener::On));
  delete gone;
  R<Source> ref(s);
  s->SendEvent(Source::Changed);
  EXPECT_EQ(log, "ak");
  EXPECT_FALSE(ref);
}

TEST_F(EventSourceTest, OnlyOnceDropsARepeatedPostingOfTheSameSource) {
  struct Case {
    int onlyOnce;
    bool otherSource;
    char const* delivered;
  } const cases[] = {
      {1, false, "a"},
      {0, false, "aa"},
      {1, true, "ab"},
  };
  for (Case const& c : cases) {
    Source s1, s2;
    Listener* a = Make(s1, 'a');
    Listener* b = Make(s2, 'b');
    s1.AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
    s2.AddCallback(R<KXObject>(b), Source::Changed, KXEventSource::Fn(&Listener::On));
    log.clear();
    s1.PostEvent(Source::Changed, R<KXObject>(), c.onlyOnce);
    (c.otherSource ? s2 : s1).PostEvent(Source::Changed, R<KXObject>(), c.onlyOnce);
    EXPECT_EQ(log, "");  // nothing before the delivery
    KXEventSource::SendEvents();
    EXPECT_EQ(log, c.delivered);
  }
}

TEST_F(EventSourceTest, APostingMadeDuringADeliveryWaitsForTheNextOne) {
  Source s;
  Listener* poster = Make(s, 'p');
  Listener* other = Make(s, 'o');
  s.AddCallback(R<KXObject>(poster), Source::Changed, KXEventSource::Fn(&Listener::OnPostAgain));
  s.AddCallback(R<KXObject>(other), Source::Other, KXEventSource::Fn(&Listener::On));
  s.PostEvent(Source::Changed);
  KXEventSource::SendEvents();
  EXPECT_EQ(log, "p");
  EXPECT_TRUE(KXEventSource::HasPendingEvents());
  KXEventSource::SendEvents();
  EXPECT_EQ(log, "po");
  EXPECT_FALSE(KXEventSource::HasPendingEvents());
}

TEST_F(EventSourceTest, PostingsOfADeletedSourceAreSkipped) {
  auto* s = new Source;
  Listener* a = Make(*s, 'a');
  s->AddCallback(R<KXObject>(a), Source::Changed, KXEventSource::Fn(&Listener::On));
  s->PostEvent(Source::Changed);
  delete s;
  KXEventSource::SendEvents();
  EXPECT_EQ(log, "");
}

struct Caller : KXEventSource {
  unsigned int Seven(R<KXObject> const&) { return KXEventSource::HasPendingEvents() ? 0 : 7; }
};

TEST_F(EventSourceTest, RunInMainThreadOnTheMainThreadCallsAtOnce) {
  Caller caller;
  EXPECT_EQ(caller.RunInMainThread(KXEventSource::MainFn(&Caller::Seven), R<KXObject>()), 7u);
  EXPECT_FALSE(KXEventSource::HasPendingEvents());  // nothing posted
}

}  // namespace
