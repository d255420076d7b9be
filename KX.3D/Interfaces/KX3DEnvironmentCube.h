#pragma once
// KX3DEnvironmentCube: the painted sky of a 3D view. It draws a shallow dome
// over the scene three times: a vertical colour gradient, tiling clouds and a
// fog gradient. The colours come from an XML sky description with a "day"
// and a "night" variant, blended by a night factor that follows the
// painter's sun, so that the sky darkens as the sun goes down.
//
// Description: the root's "day" and "night" children, each with
// "color-top", "color-bottom", "fog-top", "fog-bottom" (hexadecimal colours)
// and "clouds" (cloud opacity). A description with only one of the two
// variants uses it for both.

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"
#include "KX3DTexture.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXUIColor.h"

class KX3DEnvironmentCube : public KX3DObjectPainted {
  KX_DECLARE_TYPE()

 public:
  /// Builds the domes and the cloud texture; reads nothing yet.
  explicit KX3DEnvironmentCube(KXString const& url);
  ~KX3DEnvironmentCube() override;

  /// Reads the description and remakes the gradient and fog textures and the
  /// three materials for the night factor: 0, or 1 when the description
  /// does not open or parse (the materials are then left as they were).
  [[nodiscard]] int Init(KXString const& url, KXFloat night);
  /// Draws the sky, re-reading the description when the night factor (or,
  /// for a development file, the file) changed; nothing above performance
  /// filter 99.
  int Paint(KX3DPainter& painter) override;
  void GetURL(KXString& url) const { url = _url; }

  /// The night factor of a sun direction's height z: 0 while z <= -0.1, 1
  /// from z >= 1/15.
  static KXFloat NightFactor(KXFloat z);
  /// The dome cap of radius r over the ground, in gradient or cloud mapping,
  /// appended to the model (97 vertices, one fan and two strips).
  static void CreateSkyDome(KXFloat r, KX3DGeometryModel& model, int cloudMapping);
  /// Tiling cloud noise of size x size as a PNG: white, transparent where
  /// the noise is low: 0, or 1 with the encoder's error.
  [[nodiscard]] static int CreateClouds(KXStream& stream, KXInteger size, KXFloat roughness);
  /// A 2 x 2 PNG: top row first, bottom row second.
  [[nodiscard]] static int CreateImage(KXStream& stream, KXUIColor first, KXUIColor second);

  R<KX3DGeometry> gradientDome;
  R<KX3DGeometry> cloudDome;
  R<KX3DMaterial> cloudMaterial;
  R<KX3DMaterial> fogMaterial;
  R<KX3DMaterial> gradientMaterial;
  /// Times Init ran (for tests and diagnostics).
  KXInteger initCount = 0;

 private:
  KXString _url;
  KXInteger _fileMode = 0;
  KXFloat _lastNight = -1;
  int64_t _fileTime = -1;
  /// Holds the cloud image; the cloud material's textures share its stream.
  R<KX3DTexture> _clouds;
};
