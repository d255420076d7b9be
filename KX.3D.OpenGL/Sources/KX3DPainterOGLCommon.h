// What the two OpenGL painters (the shader painter and the fixed-pipeline
// one) do alike: their default material, the changes they listen to, the
// frame state they start a context with, probing the extensions they need
// on a temporary context, the GL limits of the bench description, the depth
// state of a Z mode, near and far distances, projection to the viewport and
// the walk over a group's children.

#pragma once

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOccurence.h"
#include "KX3DPainter.h"
#include "KX3DReference.h"
#include "KX3DViewpoint.h"
#include "KXContextAGL.h"
#include "KXEventSource.h"
#include "KXSphere.h"
#include "KXTransform3.h"
#include "KXUIColor.h"
#include "KXXmlDom.h"

// Makes the material a painter draws with when none is set: full diffusion,
// no glow, no roughness, opaque.
void KXOGLDefaultMaterial(KX3DMaterial& material);

// Registers the painter's _OnModified for geometry changes and its
// _OnModifiedScene for scene changes; KXOGLStopListening removes both.
template <class Painter>
void KXOGLListenToChanges(Painter* painter, KXEventSource::CallbackID& geometry, KXEventSource::CallbackID& scene) {
  geometry = KX3DEvents::AddCallback(R<KXObject>(painter), KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry),
                                     KXEventSource::Fn(&Painter::_OnModified));
  scene = KX3DEvents::AddCallback(R<KXObject>(painter), KX3DEvents::Kind(&KX3DEvents::ModifiedScene),
                                  KXEventSource::Fn(&Painter::_OnModifiedScene));
}
void KXOGLStopListening(KXEventSource::CallbackID geometry, KXEventSource::CallbackID scene);

// A geometry's change marks its resources in the painter's cache as modified.
template <class Resources>
void KXOGLGeometryModified(Resources& resources, R<KXObject> const& argument) {
  R<KX3DGeometry> geometry;
  geometry.SafeSet(argument);
  if (geometry.Get()) resources.SetModified(geometry);
}
// A scene's change invalidates its visibility cells.
void KXOGLSceneModified(R<KXObject> const& argument);

// Sets the clear colour to the background.
void KXOGLClearColour(KXUIColor const& background);
// The frame state a painter starts a context with: the background as clear
// colour, nicest perspective correction, alpha blending, smooth shading and
// normalised normals.
void KXOGLInitFrameState(KXUIColor const& background);

// Near and far distances of the sphere along the viewpoint's sight, the near
// one kept off the eye (at least 100 for a sphere of radius over 1000, else
// at least a tenth of the radius): 1 when near > far.
int KXOGLNearFar(KX3DViewpoint const& viewpoint, KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar);

// The point's place in the viewport (y down) through the view and projection
// matrices; depth, when asked, receives its normalised depth.
KXPoint2 KXOGLProject(KXTransform3 const& view, KXTransform3 const& projection, KX3DViewport const& viewport,
                      KXPoint3 const& point, KXFloat* depth);

// Checks, on a temporary image-bound context, that the first `required`
// extensions of the loader's list (in the order of KXOGLExtensionLoader::Flag)
// are offered: the list is `fakeExtensions` when set (tests), else the
// driver's. Records "GetAvailability.<extension>.NotSupported" for the first
// missing one. The temporary context leaves the thread without one, so
// `context` is made current again when initialised.
[[nodiscard]] int KXOGLPainterAvailability(KXContextAGL& context, char const* fakeExtensions, int required);

// Adds the GL limits to a bench description, read on a temporary context;
// `framebufferLimits` adds the renderbuffer and colour attachment limits.
// `context` is made current again afterwards when initialised.
void KXOGLPainterBenchLimits(KXContextAGL& context, KXXmlDom& report, bool framebufferLimits);

// Sets the depth test and depth writes of a Z mode.
void KXOGLApplyZMode(KX3DPainter::ZMode mode);

// Draws each child of `group` (filled first) with its transform composed
// onto `transform` and its index pushed on `occurrence`, through
// draw(childTransform, childObject); stops at the first failure.
template <class DrawChild>
[[nodiscard]] int KXOGLDrawGroupChildren(KXTransform3 const& transform, KX3DOccurence& occurrence, KX3DGroup* group,
                                         DrawChild&& draw) {
  if (!group) return 0;
  if (group->Fill()) return 1;
  for (KXInteger i = 0; i < group->children.GetCount(); ++i) {
    KX3DReference const& child = group->children[i];
    KXTransform3 childTransform = transform;
    child.AddTransfo(childTransform);
    if (occurrence.Push(i)) return 1;
    int const failed = draw(childTransform, child.object);
    occurrence.Pop();
    if (failed) return 1;
  }
  return 0;
}
