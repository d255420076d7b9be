#pragma once
// KXInitReleaseObject: the base of the GPU resources, whose card side is
// created and released explicitly, apart from the object's own lifetime.
// Every level overrides _Destroy to release its own part first and then
// calls its base's; the object can then be created again.

#include "KXObject.h"
#include "KXType.h"

class KXInitReleaseObject : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXInitReleaseObject() = default;
  KXInitReleaseObject(KXInitReleaseObject const&) = delete;
  KXInitReleaseObject& operator=(KXInitReleaseObject const&) = delete;
  ~KXInitReleaseObject() override;

  /// Releases the object's card side; here only clears created.
  virtual void _Destroy();

  bool IsCreated() const { return _created; }

 protected:
  void _Create() { _created = true; }

 private:
  bool _created = false;
};
