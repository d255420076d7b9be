#include "KXUIFontMeasurer.h"

KX_DEFINE_TYPE(KXUIFontMeasurer, KXObject)

KXUIFontMeasurer::~KXUIFontMeasurer() = default;
