// What the two OpenGL painters (the shader painter and the fixed-pipeline
// one) do alike: probe the extensions they need on a temporary context, list
// the GL limits of the bench description, set the depth state of a Z mode
// and walk a group's children.

#pragma once

#include "KX3DGroup.h"
#include "KX3DOccurence.h"
#include "KX3DPainter.h"
#include "KX3DReference.h"
#include "KXContextAGL.h"
#include "KXTransform3.h"
#include "KXXmlDom.h"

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
