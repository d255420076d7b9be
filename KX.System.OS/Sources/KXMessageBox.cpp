#include "KXMessageBox.h"

#include "KXError.h"
#include "KXPlatAlert.h"
#include "KXWND.h"

namespace {

struct ButtonSet {
  int count;
  char const* labels[3];
  int results[3];
};

constexpr int kNo = KXMessageBox::kNoButton;
constexpr ButtonSet kSets[6] = {
    {3, {"Abort", "Retry", "Ignore"}, {0, 4, 3}},
    {1, {"Ok", nullptr, nullptr}, {0, kNo, kNo}},
    {2, {"Ok", "Cancel", nullptr}, {0, 2, kNo}},
    {2, {"Retry", "Cancel", nullptr}, {4, 2, kNo}},
    {2, {"Yes", "No", nullptr}, {5, 6, kNo}},
    {3, {"Yes", "No", "Cancel"}, {5, 6, 2}},
};

ButtonSet const& SetOf(KXMessageBox::Type type) {
  int t = static_cast<int>(type);
  return kSets[t >= 0 && t < 6 ? t : KXMessageBox::Ok];
}

std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

// The window display of errors: a box titled "Error" with one "Ok" button.
void ShowErrorBox(KXString const& message) {
  KXMessageBox::Show(KXWND(), KXString(u"Error"), message, KXMessageBox::Ok, KXMessageBox::IconError);
}

struct InstallErrorBox {
  InstallErrorBox() { KXMainErrorDisplayWindowsHook = ShowErrorBox; }
} gInstallErrorBox;

}  // namespace

int KXMessageBox::GetResult(Type type, int index) {
  ButtonSet const& set = SetOf(type);
  return index >= 0 && index < 3 ? set.results[index] : kNoButton;
}

int KXMessageBox::Show(KXWND const&, KXString const& title, KXString const& message, Type type, Icon) {
  ButtonSet const& set = SetOf(type);
  int index = KXPlatAlert::Show(Utf8(title), Utf8(message), set.labels, set.count);
  return GetResult(type, index);
}
