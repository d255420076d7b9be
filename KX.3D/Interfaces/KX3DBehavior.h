#pragma once
// KX3DBehavior: anything that changes the scene or the view over time (the
// sun, time lines, curtains, navigation inertia, guided tours, the viewpoint
// editor). The view evaluates every behaviour of the scene's set and of its
// own before each frame; one that reports a change makes the view draw
// another frame, so animations run for as long as some behaviour reports.
// Behaviours are held by reference: whoever makes one adds it to the set of
// the scene or view it animates and removes it when done.

#include "KXEventSource.h"

class KX3DBehavior : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// What an evaluation did: the caller sets result to 0 before Evaluate;
  /// the behaviour sets 1 when it changed the scene or the viewpoint and
  /// wants another frame, and leaves 0 when idle.
  struct Action {
    KXInteger result = 0;
  };

  /// One step of the behaviour: 0, or non-zero when it cannot run (its
  /// subject is gone); the view reads only the action.
  virtual int Evaluate(Action& action) = 0;
};
