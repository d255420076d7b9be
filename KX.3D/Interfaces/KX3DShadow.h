#pragma once
// KX3DShadow: the precomputed contact shadow of a catalogue model, a soft
// dark square lying just above the floor under the model. Generate computes
// its mask once by casting rays upwards from a grid under the model and
// stores it beside the model's file as the shadow file (the model's address
// followed by ".kxs"); Create reads it back; Paint draws the square through
// the 3D painter. The group loader adds the shadow of every model it loads
// by name when its shadow file reads.
//
// Shadow file, little-endian: magic 0x78653214, version (0 to 2 read, 2
// written), the half side s as a float, for version 2 the centre x and y
// and the floor height as floats, then the mask as an image file (written
// as a 128 x 128 JPEG at quality 0.95: grey levels, white where nothing
// shadows).

#include <cstdint>

#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"
#include "KXBox.h"
#include "KXString.h"
#include "KXUIImage.h"

class KXStream;

class KX3DShadow : public KX3DObjectPainted {
  KX_DECLARE_TYPE()

 public:
  static constexpr uint32_t kMagic = 0x78653214u;
  static constexpr uint32_t kVersion = 2;
  /// Side of the mask in pixels, and rays cast per pixel by Generate.
  static constexpr int kMaskSize = 128;
  static constexpr int kRaysPerPoint = 256;
  /// Seed of the rays' own generator: the same model gives the same file.
  static constexpr uint64_t kSeed = 0x5EED5AD0u;

  KX3DShadow();
  ~KX3DShadow() override;

  /// Computes the shadow of object (or, when it is null, of the model loaded
  /// from name) and writes name + ".kxs": 0, or 1 with the reason (the model
  /// does not load, no box is cached for name, the tracer or the file fails).
  [[nodiscard]] static int Generate(KXString const& name, R<KX3DObject> const& object);
  /// The shadow of the model at name for the model's box: 0 with shadow set,
  /// or 1 with shadow null and the reason (no shadow file, or an invalid one).
  [[nodiscard]] static int Create(KXString const& name, KXBox const& box, R<KX3DShadow>& shadow);
  /// Reads one shadow file into this shadow; box places versions 0 and 1
  /// (centre in x and y, lowest z): 0, or 1 with "InvalidData" (magic),
  /// "InvalidVersion" (above 2) or the stream's or decoder's error.
  [[nodiscard]] int Create(KXBox const& box, KXStream& stream);
  /// Draws the square, 0.95 opaque, unlit, depth-tested without depth write
  /// (the painter's modes stay so).
  int Paint(KX3DPainter& painter) override;

  /// The mask: black pixels whose opacity carries the shadow.
  KXUIImage image;

 private:
  KX3DMaterial _material;
};
