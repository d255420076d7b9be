#pragma once
// KXIOptions: the options of an object (choices of catalogue elements and
// numeric settings) read and written by name, whatever their storage. The
// provider of a class is made by name (the class's type name followed by
// "Options", through the options-provider registry), found for a class or
// its nearest ancestor that has one, and kept for the process.
//
// One provider serves every object of its class, one at a time: the last
// GetOptions call decides which. Callers copy what they need before asking
// again. Main thread only.

#include "KXObject.h"
#include "KXString.h"
#include "KXType.h"

class KXSpecification;

class KXIOptions : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXIOptions();
  ~KXIOptions() override;

  /// The provider of the object's class pointed at the object; empty for an
  /// empty or deleted object or a class without provider.
  static R<KXIOptions> GetOptions(R<KXObject> const& object);

  /// The catalogue element of the current object: 0, or 1 when none.
  [[nodiscard]] virtual int GetCatalogElement(R<KXSpecification>& element) const = 0;
  /// The option's model object: 0, or 1 when the option does not exist.
  [[nodiscard]] virtual int GetOptionSpecification(KXString const& name, R<KXSpecification>& spec) const = 0;
  [[nodiscard]] virtual int SetOptionSpecification(KXString const& name, R<KXSpecification> const& spec) = 0;
  /// The option's number: 0, or 1 when the option does not exist.
  [[nodiscard]] virtual int GetOptionDouble(KXString const& name, double& value) const = 0;
  [[nodiscard]] virtual int SetOptionDouble(KXString const& name, double const& value) = 0;
  /// The codification of the catalogue element of the option's model
  /// object; the null string with "GetOptionCodification.valueNULL" when the
  /// option has no model object, and without error when it is no catalogue
  /// element.
  virtual KXString GetOptionCodification(KXString const& name) const;

  /// The object served.
  R<KXObject> GetObject() const { return _object; }

 protected:
  R<KXObject> _object;
};
