// The console alert and the default work area: answers read from a real
// terminal (a pseudo-terminal), the default button at once without one, and
// the KX_SCREEN size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "KXPlatAlert.h"
#include "KXPlatScreen.h"

namespace {

// A pseudo-terminal: what is written to the master is typed on the slave.
class Terminal {
 public:
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master)) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void Type(std::string const& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), (ssize_t)keys.size()); }
  int master = -1;
  int slave = -1;
};

// Everything written to a pipe's write end by fn.
template <class F>
std::string Captured(F fn, int& answer) {
  int p[2];
  if (pipe(p)) return "<pipe>";
  answer = fn(p[1]);
  close(p[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(p[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(p[0]);
  return out;
}

char const* const kYesNoCancel[] = {"Yes", "No", "Cancel"};

TEST(KXPlatAlertTest, TheConsoleReadsTheAnswerFromATerminal) {
  struct Case {
    char const* typed;
    int answer;
  } const cases[] = {
      {"2\n", 1}, {"3\n", 2}, {"\n", 0}, {"no\n", 1}, {"CANCEL\n", 2}, {"7\nmaybe\n2\n", 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.typed);
    Terminal tty;
    ASSERT_GE(tty.slave, 0);
    tty.Type(c.typed);
    int answer = -1;
    std::string shown = Captured(
        [&](int out) { return KXPlatAlert::ShowOnConsole("Save", "Save the house?", kYesNoCancel, 3, tty.slave, out); },
        answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_NE(shown.find("== Save =="), std::string::npos);
    EXPECT_NE(shown.find("Save the house?"), std::string::npos);
    EXPECT_NE(shown.find("[3] Cancel"), std::string::npos);
  }
}

TEST(KXPlatAlertTest, WithoutATerminalTheDefaultButtonAnswersAtOnce) {
  int in = open("/dev/null", O_RDONLY);
  ASSERT_GE(in, 0);
  int answer = -1;
  std::string shown = Captured(
      [&](int out) { return KXPlatAlert::ShowOnConsole("Title", "Text", kYesNoCancel, 3, in, out); }, answer);
  close(in);
  EXPECT_EQ(answer, 0);
  EXPECT_NE(shown.find("Text"), std::string::npos);
  EXPECT_NE(shown.find("-> Yes"), std::string::npos);

  // A terminal that ends without an answer gives the default too.
  Terminal tty;
  ASSERT_GE(tty.slave, 0);
  close(tty.master);
  tty.master = -1;
  Captured([&](int out) { return KXPlatAlert::ShowOnConsole("T", "X", kYesNoCancel, 3, tty.slave, out); }, answer);
  EXPECT_EQ(answer, 0);
}

TEST(KXPlatAlertTest, HeadlessRunsNeverWaitForAnAnswer) {
  // Standard input is a terminal on which nobody types.
  Terminal tty;
  ASSERT_GE(tty.slave, 0);
  int savedIn = dup(0), savedErr = dup(2);
  int quiet = open("/dev/null", O_WRONLY);
  dup2(tty.slave, 0);
  dup2(quiet, 2);
  close(quiet);
  setenv("KX_HEADLESS", "1", 1);
  int answer = KXPlatAlert::Show("Title", "Text", kYesNoCancel, 3);
  unsetenv("KX_HEADLESS");
  dup2(savedIn, 0);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedErr);
  EXPECT_EQ(answer, 0);
}

int gPresented = 0;
int AnswerLast(std::string const&, std::string const&, char const* const*, int count) {
  ++gPresented;
  return count - 1;
}
int AnswerOutOfRange(std::string const&, std::string const&, char const* const*, int) { return 5; }

TEST(KXPlatAlertTest, AnInstalledPresenterAnswersAndAWrongAnswerIsTheDefault) {
  KXPlatAlert::SetPresenter(AnswerLast);
  EXPECT_EQ(KXPlatAlert::Show("t", "x", kYesNoCancel, 2), 1);
  EXPECT_EQ(gPresented, 1);
  EXPECT_EQ(KXPlatAlert::Show("t", "x", kYesNoCancel, 0), 0);  // no buttons: not shown
  EXPECT_EQ(gPresented, 1);
  KXPlatAlert::SetPresenter(AnswerOutOfRange);
  EXPECT_EQ(KXPlatAlert::Show("t", "x", kYesNoCancel, 3), 0);
  KXPlatAlert::SetPresenter(nullptr);
}

TEST(KXPlatScreenTest, TheDefaultWorkAreaIsFixedOrKXScreen) {
  struct Case {
    char const* screen;  // null: unset
    int result, width, height;
  } const cases[] = {
      {nullptr, 0, 1920, 1040}, {"1280x720", 0, 1280, 720}, {"wide", 1, 1920, 1040}, {"0x5", 1, 1920, 1040},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.screen ? c.screen : "unset");
    if (c.screen)
      setenv("KX_SCREEN", c.screen, 1);
    else
      unsetenv("KX_SCREEN");
    int x = -1, y = -1, w = 0, h = 0;
    EXPECT_EQ(KXPlatScreen::WorkArea(x, y, w, h), c.result);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  unsetenv("KX_SCREEN");
}

}  // namespace
