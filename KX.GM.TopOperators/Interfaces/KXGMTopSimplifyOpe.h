#pragma once
// KXGMTopSimplifyOpe: simplifies its input faces or solids in place. Here it
// merges the geometry that the factory's simplification rules merge
// (redundant 2D curves removed, identical surfaces shared).

#include "KXGMTopOpe.h"

class KXGMTopSimplifyOpe : public KXGMTopOpe {
  KX_DECLARE_TYPE()

 public:
  explicit KXGMTopSimplifyOpe(R<KXGMFactory> const& factory);
  ~KXGMTopSimplifyOpe() override;
  void SetOptions(int first, int second, int third) {
    _options[0] = first;
    _options[1] = second;
    _options[2] = third;
  }
  /// 0 on success; 1 with "KXGMTopSimplifyOpe.NoFactory" or for an input
  /// that is not a face or solid ("KXGMTopSimplifyOpe.InvalidInput").
  [[nodiscard]] int RunTopSimplify();

 private:
  int _options[3] = {0, 0, 0};
};
