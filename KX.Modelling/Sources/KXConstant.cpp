#include "KXConstant.h"

KX_DEFINE_TYPE(KXConstantI, KXValue)
KX_DEFINE_TYPE(KXConstantD, KXValue)
KX_DEFINE_TYPE(KXConstantS, KXValue)

int KXConstantI::_KXConstantICounter_ = 0;
int KXConstantD::_KXConstantDCounter_ = 0;
int KXConstantS::_KXConstantSCounter_ = 0;

KXConstantI::~KXConstantI() = default;
KXConstantD::~KXConstantD() = default;
KXConstantS::~KXConstantS() = default;

void KXConstantI::GetNewName() { _SetGeneratedLabel(_KXConstantICounter_); }
void KXConstantD::GetNewName() { _SetGeneratedLabel(_KXConstantDCounter_); }
void KXConstantS::GetNewName() { _SetGeneratedLabel(_KXConstantSCounter_); }
