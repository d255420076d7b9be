#pragma once
// KXLinkExternal: a link that also names something outside the model by a
// URI (property "uri"). The model file's link elements and the catalogue
// links derive from it and decide whether a target ID of their own
// overrides the target.

#include "KXLinkBase.h"

class KXLinkExternal : public KXLinkBase {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXLinkExternal)

 public:
  KXLinkExternal();
  /// The ID is set only when it is not empty; the URI is set with
  /// invalidation type 128.
  KXLinkExternal(KXString const& id, KXString const& uri);
  ~KXLinkExternal() override;

  /// Sets "uri" with invalidation type 128: the result of the setter.
  unsigned int SetURI(KXString const& uri);
  KXString GetURI() const { return Geturi(); }
  /// What the derived link answers.
  int OverrideTargetID() { return _overrideTargetID(); }

  virtual int _overrideTargetID() = 0;
};
