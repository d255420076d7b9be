#include "KX3DScene.h"

#include "KX3DObject.h"

KX_DEFINE_TYPE(KX3DScene, KXObject)

KX3DScene::KX3DScene() = default;

KX3DScene::~KX3DScene() = default;
