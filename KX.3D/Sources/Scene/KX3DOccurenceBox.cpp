#include "KX3DOccurenceBox.h"

KX_DEFINE_TYPE(KX3DOccurenceBox, KXObject)

KX3DOccurenceBox::~KX3DOccurenceBox() = default;
