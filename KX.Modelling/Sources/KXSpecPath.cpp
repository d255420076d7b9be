#include "KXSpecPath.h"

// The class type and life cycle only: the path's walk comes with the links
// of the design model.
KX_DEFINE_TYPE(KXSpecPath, KXLinkBase)

KXSpecPath::KXSpecPath() = default;
KXSpecPath::~KXSpecPath() = default;
