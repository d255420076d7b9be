#pragma once
// KXUIThumbnail3D: the thumbnail maker of 3D model files. It reads a native
// 3D document ("KX3") or a VRML file ("WRL") and renders a small picture of
// the scene over a transparent background with the ray tracer's thumbnail
// renderer. Everything it loads belongs to the call and is deleted before it
// returns. Kinds are compared exactly, in upper case; "OBJ" is declared but
// not made.

#include "KXUIThumbnailFactory.h"

class KX3DScene;

class KXUIThumbnail3D : public KXUIThumbnailFactory {
  KX_DECLARE_TYPE()

 public:
  static KXString const KX3;
  static KXString const WRL;
  static KXString const OBJ;

  KXUIThumbnail3D() = default;
  ~KXUIThumbnail3D() override;

  /// Appends "KX3", "WRL" and "OBJ": 0.
  [[nodiscard]] int GetType(KXTList<KXString>& kinds) override;
  /// Renders the thumbnail into out, which has the wanted size: 0 (also,
  /// with out untouched, for a native document whose root is not a scene),
  /// or 1 with the reader's or the renderer's error, or
  /// "HandleThumbnail.UnkownType" (name) for any other kind.
  [[nodiscard]] int CreateThumbnail(KXString const& name, KXString const& kind, KXStream& stream,
                                    KXUIImageData& out) override;

 private:
  static int _Native(KXStream& stream, KXUIImageData& out);
  static int _VRML(KXStream& stream, KXUIImageData& out);
};
