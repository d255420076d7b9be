#pragma once
// KX3DBehaviorImmersive: a behaviour that puts the viewer inside the scene at
// a position of its own (the guided tour).

#include "KX3DBehavior.h"
#include "KXPoint3.h"
#include "KXString.h"

class KX3DBehaviorImmersive : public KX3DBehavior {
  KX_DECLARE_TYPE()

 public:
  explicit KX3DBehaviorImmersive(KXString const& name) : _name(name) {}

  /// A copy of the name given to the constructor.
  virtual KXString GetName() const;
  /// Where the viewer stands in the scene.
  virtual KXPoint3 GetPosition() const = 0;
  /// Starts the behaviour.
  virtual void Execute() = 0;

 private:
  KXString _name;
};
