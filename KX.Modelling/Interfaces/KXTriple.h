#pragma once
// KXTriple: three doubles "x", "y" and "z" held as properties, so that each
// can be given by a value of the model (a vector or a point of a model file).
// The single-precision getters narrow each component; the setters widen them
// and set x, y and z in that order.

#include "KXDPoint3.h"
#include "KXDVector3.h"
#include "KXPoint3.h"
#include "KXModelObject.h"
#include "KXVector3.h"

class KXTriple : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXTriple)

 public:
  KXTriple() = default;
  ~KXTriple() override;

  virtual KXDPoint3 GetAsDPoint() const;
  virtual KXDVector3 GetAsDVector() const;
  virtual KXPoint3 GetAsPoint() const;
  virtual KXVector3 GetAsVector() const;
  virtual void SetAsPoint(KXPoint3 const& point);
  virtual void SetAsVector(KXVector3 const& vector);
};
