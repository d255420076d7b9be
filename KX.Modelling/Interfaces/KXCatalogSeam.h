#pragma once
// KXCatalogSeam: what the design model asks of the catalogues, which stand
// on the model in a module above it: the catalogue element a model object
// stands for, its codification, the attribute dictionary of its element
// collection, and the formula of a catalogue query. The catalogue subsystem
// installs its implementation when it comes; without one no model object is
// a catalogue element and no query has a formula.
//
// Catalogue elements and queries are model objects; this module only hands
// them around as such.

#include "KXAttribute.h"
#include "KXObject.h"
#include "KXTDictionary.h"

class KXExpression;
class KXSpecification;

class KXCatalogSeam {
 public:
  virtual ~KXCatalogSeam();

  /// The catalogue element the model object stands for; empty when none.
  virtual R<KXSpecification> GetCatalogElement(R<KXSpecification> const& spec) = 0;
  /// The catalogue element's codification.
  virtual KXString GetCodification(R<KXSpecification> const& element) = 0;
  /// The attribute dictionary of the element collection when the model
  /// object is a catalogue element; null otherwise.
  virtual KXTDictionary<KXString, KXAttribute> const* GetElementAttributes(R<KXSpecification> const& spec) = 0;
  /// The formula of a catalogue query; empty when the model object is no
  /// query or the query has none.
  virtual R<KXExpression> GetQueryExpression(R<KXSpecification> const& query) = 0;

  /// The installed implementation, or null.
  static KXCatalogSeam* Get();
  /// Installs the implementation (null removes it).
  static void Install(KXCatalogSeam* seam);
};
