#pragma once
// The hash of a mesh vertex: h = h * 31 + byte over its components' bytes in
// memory order. Each component has 0.0 added first, which turns -0.0 into
// +0.0: vertex equality compares values, so the two zeros must hash alike or
// welding would keep apart vertices that are equal.

#include <cstring>

#include "KXTypes.h"

template <class T>
KXUInteger KX3DHashComponents(T const* values, int count) {
  KXUInteger h = 0;
  for (int i = 0; i < count; ++i) {
    T const value = values[i] + T(0);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char b : bytes) h = h * 31u + b;
  }
  return h;
}
