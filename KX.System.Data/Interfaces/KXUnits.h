#pragma once
// KXUnits: the units in which quantities of the five dimensions are shown and
// entered, each with its factor to the dimension's internal unit
// (millimetres, radians, seconds, euros, square millimetres). Also the
// process-wide pseudo-random generator (MT19937).

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXUnits {
 public:
  enum Dimension { None = 0, Length = 1, Angle = 2, Time = 3, Price = 4, Surface = 5 };

  static KXString const kilometer, meter, centimeter, millimeter;
  static KXString const squareKilometer, squareMeter, squareCentimeter, squareMillimeter;
  static KXString const degree, radian;
  static KXString const year, day, hour, minute, second, millisecond;
  static KXString const euro, dollar;
  static KXString const inch, foot, yard, mile;

  /// Fills the unit tables on the first call. Returns 0.
  static int Init();
  /// The factor of the unit: 1 for dimension 0, 0 when unknown.
  static double GetMagnitude(int dimension, KXString const& unit);
  /// Appends the dimension's unit names in table order; fails with
  /// "GetUnits.NoUnitDefined" for dimension 0 or an unknown dimension.
  [[nodiscard]] static int GetUnits(int dimension, KXTList<KXString>& units);
  /// "meter", "degree", "second", "euro" or "squareMeter"; null otherwise.
  static KXString GetDefaultUnit(int dimension);

  static KXTDictionary<KXString, KXDouble> _lengths, _surfaces, _angles, _times, _prices;

 private:
  static KXTDictionary<KXString, KXDouble> const* _Table(int dimension);
};

/// Restarts the process-wide generator with a seed (MT19937 initialisation).
void KXUIntegerRandomSeed(KXUInteger seed);
/// The next 32-bit output of the process-wide generator; seeded from the tick
/// count when no seed was ever set.
KXUInteger KXUIntegerRandom();
