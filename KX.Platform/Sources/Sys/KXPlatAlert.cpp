#include "KXPlatAlert.h"

#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "KXPlatSys.h"

namespace {

KXPlatAlert::Presenter gPresenter = nullptr;
pthread_mutex_t gPresenterLock = PTHREAD_MUTEX_INITIALIZER;
// Alerts of several threads on one console would interleave their prompts.
pthread_mutex_t gConsoleLock = PTHREAD_MUTEX_INITIALIZER;

void Say(int fd, std::string const& text) { (void)KXPlatSys::WriteAll(fd, text.data(), text.size()); }

// One line from fd, without its line break; false at the end of input.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    if (c != '\r' && line.size() < 256) line += c;
  }
}

// The button an answer names: its number (1 based) or its label; -1 when none.
int ParseAnswer(std::string const& answer, char const* const* labels, int count) {
  if (answer.empty()) return 0;
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] < '1' + count) return answer[0] - '1';
  for (int i = 0; i < count; ++i)
    if (strcasecmp(answer.c_str(), labels[i]) == 0) return i;
  return -1;
}

}  // namespace

int KXPlatAlert::Show(std::string const& title, std::string const& text, char const* const* labels, int count) {
  if (count < 1 || count > 3 || !labels) return 0;
  pthread_mutex_lock(&gPresenterLock);
  Presenter presenter = gPresenter;
  pthread_mutex_unlock(&gPresenterLock);
  // Headless runs (tests, batch modes) show the alert but never wait for an answer.
  char const* headless = getenv("KX_HEADLESS");
  int in = headless && std::strcmp(headless, "1") == 0 ? -1 : STDIN_FILENO;
  int answer = presenter ? presenter(title, text, labels, count)
                         : ShowOnConsole(title, text, labels, count, in, STDERR_FILENO);
  return answer >= 0 && answer < count ? answer : 0;
}

void KXPlatAlert::SetPresenter(Presenter presenter) {
  pthread_mutex_lock(&gPresenterLock);
  gPresenter = presenter;
  pthread_mutex_unlock(&gPresenterLock);
}

int KXPlatAlert::ShowOnConsole(std::string const& title, std::string const& text, char const* const* labels,
                               int count, int in, int out) {
  if (count < 1 || count > 3 || !labels) return 0;
  std::string message = "\n== " + title + " ==\n" + text + "\n";
  std::string choices;
  for (int i = 0; i < count; ++i) {
    if (i) choices += "  ";
    choices += "[" + std::to_string(i + 1) + "] " + labels[i];
  }

  pthread_mutex_lock(&gConsoleLock);
  int answer = 0;
  if (!isatty(in)) {
    // Nobody can answer: take the default button rather than wait forever.
    Say(out, message + choices + " -> " + labels[0] + "\n");
  } else {
    Say(out, message);
    for (;;) {
      Say(out, choices + " (Enter: " + labels[0] + ")? ");
      std::string line;
      if (!ReadLine(in, line)) break;
      int chosen = ParseAnswer(line, labels, count);
      if (chosen >= 0) {
        answer = chosen;
        break;
      }
    }
  }
  pthread_mutex_unlock(&gConsoleLock);
  return answer;
}
