#pragma once
// KXMessageBox: a blocking message box with one of six fixed button sets.
// It goes through the platform's alert (the console until the desktop's
// presenter is installed) and answers the result number of the pressed
// button. The caller gives up the main-thread section around it when other
// threads must go on meanwhile.

#include "KXString.h"

class KXWND;

class KXMessageBox {
 public:
  /// The button sets; the first button of each is the default.
  enum Type {
    AbortRetryIgnore = 0,  // "Abort" 0, "Retry" 4, "Ignore" 3
    Ok = 1,                // "Ok" 0
    OkCancel = 2,          // "Ok" 0, "Cancel" 2
    RetryCancel = 3,       // "Retry" 4, "Cancel" 2
    YesNo = 4,             // "Yes" 5, "No" 6
    YesNoCancel = 5,       // "Yes" 5, "No" 6, "Cancel" 2
  };
  /// Passed with every box; every box shows the same alert level.
  enum Icon { IconError = 0, IconQuestion = 1, IconWarning = 2, IconInformation = 3 };

  /// The result that a button of no set gives.
  static constexpr int kNoButton = 7;

  /// Shows the box and returns the result of the pressed button. The parent
  /// window and the icon do not change the box; a type outside 0 to 5 shows
  /// the "Ok" set.
  static int Show(KXWND const& parent, KXString const& title, KXString const& message, Type type, Icon icon);
  /// The result of button index (0 default, 1 second, 2 third) of a type;
  /// kNoButton for a button the type does not have.
  static int GetResult(Type type, int index);
};
