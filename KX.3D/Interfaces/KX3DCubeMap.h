#pragma once
// KX3DCubeMap: an environment as six square images, one per face of a cube
// around the viewer, in the order +X, -X, +Y, -Y, +Z, -Z (the cube-map
// convention of OpenGL). Builders make the faces from a cross-shaped image
// or from lights, add the highlights of directional lights, and the stream
// forms store one map or a list of maps (the ".kxe" environment files): per
// face a 32-bit little-endian byte count and the face as JPEG.

#include <cstdint>

#include "KX3DLight.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXUIImageData.h"


class KX3DScene;
#include "KXVector3.h"

class KXStream;

class KX3DCubeMap : public KXObject {
  KX_DECLARE_TYPE()

 public:
  static constexpr int kFaceCount = 6;
  /// Most maps an environment list holds.
  static constexpr unsigned kMaxListMaps = 64;
  /// Samples per texel of Blur.
  static constexpr int kBlurSamples = 200;

  KX3DCubeMap() = default;
  ~KX3DCubeMap() override;
  KX3DCubeMap(KX3DCubeMap const&) = delete;
  KX3DCubeMap& operator=(KX3DCubeMap const&) = delete;

  /// Each face of target becomes a copy of this map's: 0 (nothing for a null
  /// target), or 1 when a copy fails.
  [[nodiscard]] int Copy(R<KX3DCubeMap> const& target) const;
  /// The faces from a cross of 4 x 3 squares (wider than high) or 3 x 4
  /// squares; parts of a face outside the image stay opaque green: 0, or 1
  /// with "CreateEnvMapFromCross.TooSmall" (faces unchanged) when the cross
  /// is too small for squares of one pixel.
  [[nodiscard]] int CreateEnvMapFromCross(KXUIImageData const& cross);
  /// The six size x size faces rendered by the ray tracer from the scene's
  /// eye (field of view pi/2, each face's axis and up vector); the scene's
  /// viewpoint is given back in every case. 0, or 1 with
  /// "CreateEnvMap.BadSize" or the tracer's error when a face cannot be
  /// rendered.
  [[nodiscard]] int CreateEnvMap(R<KX3DScene> const& scene, int size);
  /// A Monte-Carlo blur over the sphere of directions into output, whose
  /// faces become N x N (N the width of face 0): each texel averages 200
  /// directions jittered by radius^2 per axis, weighted by their cosine to
  /// the texel's, darkened by (1 - radius). The jitter comes from a
  /// generator of its own seeded with seed, so one seed gives the same faces
  /// bit for bit. Returns 0 (1 only when a face cannot be allocated).
  int Blur(KXFloat radius, KX3DCubeMap& output, uint32_t seed) const;
  /// The same seeded with the clock.
  int Blur(KXFloat radius, KX3DCubeMap& output) const;
  /// size x size faces lit by the lights (the last ambient one counts, every
  /// directional one adds): 0, or 1 when size is below 2.
  [[nodiscard]] int CreateDiffuseMap(int size, KXTList<KX3DLight> const& lights);
  /// Adds to map k the highlights of the directional lights, sharpened by
  /// power k (cosine^(1/power)), for the first powers.count maps: 0, or 1
  /// when a face copy fails.
  [[nodiscard]] static int AddSpecular(KXTList<KXFloat> const& powers, KXTList<KX3DLight> const& lights,
                                       KXTList<R<KX3DCubeMap>>& maps);
  /// The face a direction falls on and its face coordinates u, v in -1..1.
  static void GetOnFace(KXVector3 const& direction, int& face, KXFloat& u, KXFloat& v);
  /// The direction (not normalised) of face coordinates u, v of a face.
  static KXVector3 GetDirection(int face, KXFloat u, KXFloat v);

  /// Writes the six faces: 0, or 1 with the encoder's or stream's error.
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Reads six faces: 0, or 1 ("Unstream.BadLength" for a face longer than
  /// what the stream still holds, or the decoder's key).
  [[nodiscard]] int Unstream(KXStream& stream);
  /// A list: a 32-bit count, then the maps.
  [[nodiscard]] static int Stream(KXTList<R<KX3DCubeMap>> const& maps, KXStream& stream);
  /// Appends the maps of a list to maps (the new maps belong to the caller,
  /// a partly read one included): 0, or 1 ("Unstream.TooManyMaps" for a
  /// count above 64, "Unstream.BadLength" for a count the stream cannot
  /// hold, both before anything is made; or the failing map's key).
  [[nodiscard]] static int Unstream(KXStream& stream, KXTList<R<KX3DCubeMap>>& maps);

  KXUIImageData faces[kFaceCount];
};
