#pragma once
// KXPlatAlert: a blocking alert with a title, a text and one to three
// buttons, callable from any thread. A presenter shows it: the console one by
// default (title and text on standard error, the answer read from a terminal
// on standard input; without a terminal, or with KX_HEADLESS=1, the first
// button at once), and the desktop's once the user interface starts. Button
// 0 is the default.

#include <string>

class KXPlatAlert {
 public:
  /// Shows the alert and returns the index of the chosen button.
  typedef int (*Presenter)(std::string const& title, std::string const& text, char const* const* labels,
                           int count);

  /// Shows title and text with count (1 to 3) buttons; returns the index of
  /// the chosen button (0 to count - 1), 0 for a count out of range.
  static int Show(std::string const& title, std::string const& text, char const* const* labels, int count);
  /// Installs a presenter; null restores the console presenter.
  static void SetPresenter(Presenter presenter);

  /// The console presenter on the given descriptors: writes to out, reads the
  /// answer (a button's number or label, empty for the default) from in when
  /// in is a terminal, else answers 0 without reading.
  static int ShowOnConsole(std::string const& title, std::string const& text, char const* const* labels,
                           int count, int in, int out);
};
