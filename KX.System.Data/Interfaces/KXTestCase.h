#pragma once
// KXTestCase: the program's hook for its own test harness. While a test case
// runs, RunningTest refers to it; services that would otherwise reach the
// maker's servers (the bootstrap downloads, the application server address)
// then keep to their built-in test settings. Outside a test it reads null.

#include "KXObject.h"
#include "KXType.h"

class KXTestCase : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXTestCase() override;

  /// The test case that runs now, or null.
  static R<KXTestCase> RunningTest;
};
