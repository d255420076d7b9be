#include "KX3DMaterialShader.h"

KX_DEFINE_TYPE(KX3DMaterialShader, KXObject)

KX3DMaterialShader::~KX3DMaterialShader() = default;

int KX3DMaterialShader::GetCuttingPlanes(KXTList<KXPlane>&) { return 0; }

int KX3DMaterialShader::GetLightRoom(KX3DViewpoint const&, R<KXObject>&) { return 0; }

int KX3DMaterialShader::IsCellActive(R<KX3DGeometryVisu> const&) { return 1; }

int KX3DMaterialShader::_StartPass(KX3DViewpoint const&) { return 0; }

int KX3DMaterialShader::_EndPass() { return 0; }
