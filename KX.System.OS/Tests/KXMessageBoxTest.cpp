// Message boxes through the platform alert: each set's buttons and the
// result of each answer, the error window display, the desktop rectangle and
// window holders.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KXDesktop.h"
#include "KXError.h"
#include "KXMessageBox.h"
#include "KXPlatAlert.h"
#include "KXWND.h"

namespace {

struct Shown {
  std::string title, text;
  std::vector<std::string> labels;
};
std::vector<Shown> gShown;
int gAnswer = 0;

int Presenter(std::string const& title, std::string const& text, char const* const* labels, int count) {
  gShown.push_back({title, text, std::vector<std::string>(labels, labels + count)});
  return gAnswer;
}

class KXMessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    gShown.clear();
    KXPlatAlert::SetPresenter(Presenter);
  }
  void TearDown() override { KXPlatAlert::SetPresenter(nullptr); }
};

TEST_F(KXMessageBoxTest, EachTypeShowsItsButtonsAndMapsEachAnswer) {
  struct Case {
    KXMessageBox::Type type;
    std::vector<std::string> labels;
    int results[3];
  } const cases[] = {
      {KXMessageBox::AbortRetryIgnore, {"Abort", "Retry", "Ignore"}, {0, 4, 3}},
      {KXMessageBox::Ok, {"Ok"}, {0, 7, 7}},
      {KXMessageBox::OkCancel, {"Ok", "Cancel"}, {0, 2, 7}},
      {KXMessageBox::RetryCancel, {"Retry", "Cancel"}, {4, 2, 7}},
      {KXMessageBox::YesNo, {"Yes", "No"}, {5, 6, 7}},
      {KXMessageBox::YesNoCancel, {"Yes", "No", "Cancel"}, {5, 6, 2}},
  };
  for (Case const& c : cases) {
    for (int answer = 0; answer < static_cast<int>(c.labels.size()); ++answer) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " answer " << answer);
      gShown.clear();
      gAnswer = answer;
      EXPECT_EQ(KXMessageBox::Show(KXWND(), u"Title é", u"Message", c.type, KXMessageBox::IconQuestion),
                c.results[answer]);
      ASSERT_EQ(gShown.size(), 1u);
      EXPECT_EQ(gShown[0].title, "Title \xc3\xa9");
      EXPECT_EQ(gShown[0].text, "Message");
      EXPECT_EQ(gShown[0].labels, c.labels);
    }
    for (int index = 0; index < 3; ++index) EXPECT_EQ(KXMessageBox::GetResult(c.type, index), c.results[index]);
  }
}

TEST_F(KXMessageBoxTest, TheErrorWindowDisplayShowsAnOkBoxTitledError) {
  gAnswer = 0;
  KXError::SetNonSystemError("KX.System.OS/Tests/Display", __LINE__, "Show.Failed") << u"x";
  KXMainErrorDisplayWindows(KXError::GetLastError());
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].title, "Error");
  EXPECT_NE(gShown[0].text.find("Show.Failed"), std::string::npos);
  EXPECT_EQ(gShown[0].labels, std::vector<std::string>{"Ok"});
}

TEST(KXDesktopTest, TheRectangleIsTheWorkArea) {
  setenv("KX_SCREEN", "1600x900", 1);
  KXRect r = KXDesktop::GetRect();
  unsetenv("KX_SCREEN");
  EXPECT_EQ(r, KXRect(0, 0, 1600, 900));
  EXPECT_EQ(KXDesktop::GetRect(), KXRect(0, 0, 1920, 1040));
}

std::vector<void*> gDisposed;
void Dispose(void* window) { gDisposed.push_back(window); }

TEST(KXWNDTest, DestroyDisposesOnceAndAnEmptyHolderDoesNothing) {
  KXWND::_dispose = Dispose;
  int window;
  KXWND w(&window);
  w.Destroy();
  w.Destroy();
  KXWND().Destroy();
  KXWND::_dispose = nullptr;
  EXPECT_EQ(gDisposed, std::vector<void*>{&window});
  EXPECT_TRUE(!w);
}

}  // namespace
