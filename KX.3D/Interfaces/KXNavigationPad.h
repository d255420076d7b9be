#pragma once
// KXNavigationPad: the direction (x right, y up) in which the navigation pad
// of the 3D view pushes the viewpoint; the viewpoint editor moves the eye
// for as long as its pad value differs from NP_Idle.

#include "KXTypes.h"

class KXNavigationPad {
 public:
  KXFloat x = 0;
  KXFloat y = 0;

  constexpr KXNavigationPad() = default;
  constexpr KXNavigationPad(KXFloat ax, KXFloat ay) : x(ax), y(ay) {}

  /// Exact comparison: a component that is not a number is never equal.
  bool operator==(KXNavigationPad const& o) const { return x == o.x && y == o.y; }
  bool operator!=(KXNavigationPad const& o) const { return !(*this == o); }

  static KXNavigationPad const NP_Idle;
  static KXNavigationPad const NP_Up;
  static KXNavigationPad const NP_Down;
  static KXNavigationPad const NP_Left;
  static KXNavigationPad const NP_Right;
};

inline KXNavigationPad const KXNavigationPad::NP_Idle{0, 0};
inline KXNavigationPad const KXNavigationPad::NP_Up{0, 1};
inline KXNavigationPad const KXNavigationPad::NP_Down{0, -1};
inline KXNavigationPad const KXNavigationPad::NP_Left{-1, 0};
inline KXNavigationPad const KXNavigationPad::NP_Right{1, 0};
