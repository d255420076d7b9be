#include "KXStreamFactory.h"

KX_DEFINE_TYPE(KXStreamFactory, KXObject)

KXStreamFactory::~KXStreamFactory() = default;
