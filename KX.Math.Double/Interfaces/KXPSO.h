#pragma once
// KXPSO: the particle-swarm optimiser that the planning solvers derive from.
// It minimises Evaluate over a box of bounds; a solver may quantise or
// constrain candidates in Snap and size its own data in SetDimension.
//
// A run is deterministic: the generator KXRandKissRatio is reset to fixed
// seeds at the start of every Minimize, so equal inputs give equal results.
// The generator's state is process-wide and unlocked: runs must not overlap
// (they run under the main-thread section, which Minimize never releases).

#include "KXTList.h"
#include "KXTypes.h"

/// The next draw of the optimiser's generator (a KISS combination of a
/// congruential, a xorshift and an add-with-carry part), in [0, 1].
KXDouble KXRandKissRatio();
/// Resets the generator to its fixed seeds, as every Minimize does.
void KXRandKissReset();

class KXPSO {
 public:
  KXPSO() = default;
  KXPSO(KXPSO const&) = delete;
  KXPSO& operator=(KXPSO const&) = delete;
  virtual ~KXPSO() = default;

  /// The objective of a candidate position (dimension values); lower is better.
  virtual void Evaluate(KXDouble const* position, KXDouble& value) = 0;
  /// Sets the dimension; a dimension above any before frees the particle
  /// arrays, which the next run creates again. Solvers override it to size
  /// their own data and bounds, then call this one.
  virtual void SetDimension(KXInteger n);
  /// Called on every candidate before it is evaluated; does nothing here.
  virtual void Snap(KXInteger dimension, KXDouble* position);

  /// Sets the number of particles and recreates their arrays at once.
  void SetParticules(KXInteger n);
  void SetMaxNumberOfIteration(KXInteger n) { _maxIterations = n; }
  /// The time limit of a run in seconds; 0 for none.
  void SetTimeLimit(KXFloat seconds) { _timeLimit = seconds; }
  KXInteger GetDimension() const { return _dimension; }

  /// Runs the optimisation and leaves the best position found in output
  /// (resized to the dimension). 0 when all iterations ran, 1 when the time
  /// limit stopped the run; either way output holds the best position.
  int Minimize(KXTList<KXDouble>& output);

 protected:
  KXInteger _dimension = 0;
  KXInteger _allocatedDimension = 0;
  KXInteger _maxIterations = 500;
  KXInteger _particleCount = 30;
  /// One bound per variable, filled by the solvers; variables without a bound
  /// at the start of a run get −1 and 1.
  KXTList<KXDouble> _lowerBounds;
  KXTList<KXDouble> _upperBounds;
  /// Particle-major arrays: particles × dimension positions, personal best
  /// positions and velocities; one current and one personal best value each.
  KXTList<KXDouble> _positions;
  KXTList<KXDouble> _bestPositions;
  KXTList<KXDouble> _velocities;
  KXTList<KXDouble> _values;
  KXTList<KXDouble> _bestValues;
  /// The tick count at the start of the current run.
  KXUInteger _startTicks = 0;
  KXFloat _timeLimit = 0;

 private:
  void _FreeParticles();
  void _MakeParticles();
};
