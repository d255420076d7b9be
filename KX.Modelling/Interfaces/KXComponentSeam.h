#pragma once
// KXComponentSeam: what the design model asks of the component model, which
// stands on the model in a module above it: the attribute a variation type
// of a component varies. The component model installs its implementation
// when it comes; without one no variation type answers.
//
// Variation types are model objects; this module only hands them around as
// such.

#include "KXAttribute.h"
#include "KXObject.h"

class KXSpecification;

class KXComponentSeam {
 public:
  virtual ~KXComponentSeam();

  /// The definition of the attribute the variation type varies: 0, or 1
  /// when it has none.
  [[nodiscard]] virtual int GetAttributeDefinition(R<KXSpecification> const& variationType,
                                                   KXAttribute const*& definition) = 0;
  /// The name of that attribute.
  virtual KXString GetAttribute(R<KXSpecification> const& variationType) = 0;

  /// The installed implementation, or null.
  static KXComponentSeam* Get();
  /// Installs the implementation (null removes it).
  static void Install(KXComponentSeam* seam);
};
