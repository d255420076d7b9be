#pragma once
// KXIOListener: an observer of the data volumes that named streams read and
// write (the file stream when it opens a file, the HTTP stream per request).
// A listener adds itself to the process-wide set and removes itself before
// it is destroyed; the base notices do nothing, so a listener overrides only
// those it needs.

#include <cstdint>

#include "KXObject.h"
#include "KXString.h"
#include "KXTHashtable.h"
#include "KXType.h"

class KXIOListener : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXIOListener() = default;
  ~KXIOListener() override;

  /// A named stream is read with that size. Returns 0.
  virtual int OnRead(KXString const& name, int size);
  /// A named stream is written with that size. Returns 0.
  virtual int OnWrite(KXString const& name, int size);

  /// Calls OnRead, or OnWrite, of every live listener of the set; sizes
  /// beyond 32 bits are given as the largest int.
  static void NotifyRead(KXString const& name, int64_t size);
  static void NotifyWrite(KXString const& name, int64_t size);

  /// The live listeners; touched only under the main-thread section.
  static KXTHashtable<R<KXIOListener>> _Listeners;
};
