// A widget ends the main loop, normally or on error.

#include <gtest/gtest.h>

#include "KXMainThreadSection.h"
#include "KXWUIWidget.h"

namespace {

class Quitter : public KXWUIWidget {
 public:
  static KXEvent const Go;
  bool fail = false;
  int turnsAfterExit = 0;
  void OnGo(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    if (fail) {
      KXError::SetNonSystemError("KX.UI.Windows/Tests/Quitter", 7, "Save.Failed") << u"plan.xkx";
      KXError::SetApplicativeError("KX.UI.Windows/Tests/Quitter", 8, "Quit.Failed");
      ExitError();
      KXError::GetLastError().Clear();  // the exit keeps its own copy
    } else {
      Exit();
    }
    PostEvent(Late);  // posted after the exit: the loop does not wait for it
  }
  static KXEvent const Late;
  void OnLate(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++turnsAfterExit; }
};
constexpr KXEvent const Quitter::Go{u"Quitter::Go"};
constexpr KXEvent const Quitter::Late{u"Quitter::Late"};

TEST(WidgetExitCodeTest, TheExitCodeStartsAtMinusOne) {
  // Runs first: nothing in this program has asked for an exit yet.
  EXPECT_EQ(KXEventSource_ExitCode, -1);
}

class WidgetExitTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  void SetUp() override {
    KXEventSource::SendEvents();
    KXEventSource_ExitCode = -1;
    KXEventSource_ExitError.Clear();
  }
  void TearDown() override { KXEventSource::SendEvents(); }
  int Run(Quitter& q) {
    q.AddCallback(R<KXObject>(&q), Quitter::Go, KXEventSource::Fn(&Quitter::OnGo));
    q.AddCallback(R<KXObject>(&q), Quitter::Late, KXEventSource::Fn(&Quitter::OnLate));
    q.PostEvent(Quitter::Go);
    return KXEventSource::MessageLoop();
  }
};

TEST_F(WidgetExitTest, ExitEndsTheLoopWithZeroAndLeavesTheErrorList) {
  KXError::SetNonSystemError("KX.UI.Windows/Tests/Main", 1, "Earlier.Error");
  Quitter q;
  EXPECT_EQ(Run(q), 0);
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Earlier.Error");
  EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
  EXPECT_EQ(q.turnsAfterExit, 0);
}

TEST_F(WidgetExitTest, ExitErrorEndsTheLoopWithOneAndHandsItsListToTheMainThread) {
  KXError::SetNonSystemError("KX.UI.Windows/Tests/Main", 1, "Earlier.Error");
  Quitter q;
  q.fail = true;
  EXPECT_EQ(Run(q), 1);
  KXError const& errors = KXError::GetLastError();
  ASSERT_EQ(errors.GetCount(), 2);
  EXPECT_STREQ(errors[0].key, "Save.Failed");
  EXPECT_EQ(errors[0].arguments[0], u"plan.xkx");
  EXPECT_STREQ(errors[1].key, "Quit.Failed");
  EXPECT_EQ(q.turnsAfterExit, 0);
}

}  // namespace
