#include "KXStreamHttpDriver.h"

KX_DEFINE_TYPE(KXStreamHttpDriver, KXObject)

KXStreamHttpDriver::~KXStreamHttpDriver() = default;
