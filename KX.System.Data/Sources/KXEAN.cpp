#include "KXEAN.h"

#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXEAN";

// The L-code widths of the digits; the G code is the same four in reverse
// order and the R code equals the L code.
KXInteger const kLCode[10][4] = {{3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
                                 {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};

// The L/G pattern of digits 2 to 7 for each first digit.
char const* const kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

void AddDigit(KXTList<KXInteger>& widths, int digit, bool reversed) {
  for (int i = 0; i < 4; ++i) widths.Add(kLCode[digit][reversed ? 3 - i : i]);
}

}  // namespace

int KXEAN::CheckCode(KXString const& code) {
  KXInteger const length = code.Length();
  if (length != 13) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckCode.BadLength") << code << length;
    return 1;
  }
  char16_t const* u = code.Get();
  for (KXInteger i = 0; i < 13; ++i) {
    if (u[i] < u'0' || u[i] > u'9') {
      KXError::SetNonSystemError(kSource, __LINE__, "CheckCode.BadCharacter") << code;
      return 1;
    }
  }
  int odd = 0, even = 0;
  for (KXInteger i = 0; i < 12; ++i) (i % 2 == 0 ? odd : even) += u[i] - u'0';
  int const check = (10 - (odd + 3 * even) % 10) % 10;
  if (check != u[12] - u'0') {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckCode.BadCRC") << check << code;
    return 1;
  }
  return 0;
}

int KXEAN::CreateBarCode(KXString const& code, KXTList<KXInteger>& widths) {
  if (CheckCode(code)) return 1;
  char16_t const* u = code.Get();
  char const* parity = kParity[u[0] - u'0'];
  for (int i = 0; i < 3; ++i) widths.Add(1);
  for (int i = 1; i <= 6; ++i) AddDigit(widths, u[i] - u'0', parity[i - 1] == 'G');
  for (int i = 0; i < 5; ++i) widths.Add(1);
  for (int i = 7; i <= 12; ++i) AddDigit(widths, u[i] - u'0', false);
  for (int i = 0; i < 3; ++i) widths.Add(1);
  return 0;
}
