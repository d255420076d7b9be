#pragma once
// KXOutdoorGround: the painted ground of an outdoor view, a flat disc drawn
// twice: with a ground texture tiled every 2000 units, then with a horizon
// texture stretched radially over it, nearly opaque. The disc's centre and
// radius are the object's sphere, which the viewer sets before painting.
// The textures are named by an XML description: the root's "day" children,
// each with "texture" and "horizon".

#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"

class KXOutdoorGround : public KX3DObjectPainted {
  KX_DECLARE_TYPE()

 public:
  explicit KXOutdoorGround(KXString const& url);
  ~KXOutdoorGround() override;

  /// Reads the description and replaces both textures: 0, or 1 when it does
  /// not open or parse.
  [[nodiscard]] int Init(KXString const& url);
  /// Draws the ground (reading the description at the first paint, or when
  /// a development file changed); nothing above performance filter 99.
  int Paint(KX3DPainter& painter) override;
  void GetURL(KXString& url) const { url = _url; }

  R<KX3DMaterial> groundMaterial;
  R<KX3DMaterial> horizonMaterial;

 private:
  KXString _url;
  KXInteger _fileMode = 0;
  KXInteger _initialised = 0;
  int64_t _fileTime = -1;
};
