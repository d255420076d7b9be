// The topology simplification operator, reduced to the factory's geometry
// simplification of each input face or solid.

#include "KXGMTopSimplifyOpe.h"

#include "KXError.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMTopSimplifyOpe";
}

KX_DEFINE_TYPE(KXGMTopSimplifyOpe, KXGMTopOpe)

KXGMTopSimplifyOpe::KXGMTopSimplifyOpe(R<KXGMFactory> const& factory) : KXGMTopOpe(factory) {}

KXGMTopSimplifyOpe::~KXGMTopSimplifyOpe() = default;

int KXGMTopSimplifyOpe::RunTopSimplify() {
  if (!_factory.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXGMTopSimplifyOpe.NoFactory");
    return 1;
  }
  for (R<KXTop1Item> const& input : _inputs) {
    if (!input.Get() || !(input->IsTopType(KXTop1Item::Face) || input->IsTopType(KXTop1Item::Solid))) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXGMTopSimplifyOpe.InvalidInput");
      return 1;
    }
  }
  for (R<KXTop1Item> const& input : _inputs) {
    KXTList<R<KXTop1Item>> one;
    one.Add(input);
    _factory->SimplifyGeometry(one, 1, 1);
  }
  return 0;
}
