#pragma once
// Tables of the powers of two for the exact-decimal number text.

#include <cstdint>

struct KXExp2Row {
  uint8_t first;  // buffer index of the first significant digit
  uint8_t last;   // buffer index of the last significant digit
  char digits[18];
};

extern KXExp2Row const exp2Pos[128];
extern KXExp2Row const exp2Neg[150];
