#pragma once
// KX3DGeometry: the scene object that holds a triangle mesh in a compact
// quantised record, about 8 bytes per vertex, indices and lengths narrowed to
// the smallest width the counts allow. It is made from a KX3DGeometryModel
// or a KX3DGeometryVisu (Set) and expanded into a KX3DGeometryVisu (Get); the
// record's bytes are also what the native 3D format stores (Stream,
// Unstream) and what duplication copies.
//
// The record, all fields little-endian:
//   header (u32): vertex count in bits 0-29, bit 31 when the first texture
//     set is present, bit 30 the second; a header whose top byte is 255 is
//     the older form, 4294967296 - header vertices with the first set only
//     (read, never written);
//   per vertex: x, y, z (i16 each), relative to the sphere's centre and
//     scaled by 32767 / radius; the normal's latitude and azimuth (i8 each);
//     u, v (f32 each) of each set present;
//   index count (i32), indices (u8 up to 255 vertices, u16 up to 65535,
//     else i32); triangle count (i32); fan count (i32) and lengths, strip
//     count (i32) and lengths (u8, u16 or i32 by the index count).
// The record carries no sphere: the object's sphere is its quantisation
// sphere, and whoever stores the record stores the sphere beside it.

#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DObject.h"
#include "KXStreamBufferMemory.h"

class KXStream;

class KX3DGeometry : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  /// What Get expands.
  enum GetMode : KXInteger {
    All = 0,        // positions, normals, texture coordinates, indices and primitives
    Vertices = 1,   // positions, normals, texture coordinates
    Positions = 2,  // positions and texture coordinates (normals left unwritten)
    NoNormals = 3,  // all but the normals (left unwritten)
  };

  /// Counts of the mesh, filled by GetStats.
  struct Stats {
    KXInteger vertices = 0;
    KXInteger triangles = 0;
    KXInteger strips = 0;
    KXInteger stripTriangles = 0;
    KXInteger fans = 0;
    KXInteger fanTriangles = 0;
  };

  KX3DGeometry() = default;
  ~KX3DGeometry() override;

  /// Takes the bounding sphere of the box of the positions (radius -1 for no
  /// vertex) as sphere and writes the record: 0, or 1 with the reason
  /// ("Set.TooManyVertices", or the buffer's "Resize.TooLarge").
  [[nodiscard]] int Set(KX3DGeometryModel const& model);
  [[nodiscard]] int Set(KX3DGeometryVisu const& mesh);
  /// Takes the given sphere, which must hold every vertex, and writes the
  /// record. A radius of 0 or less quantises every position to the centre;
  /// a vertex outside the sphere is clamped to its bounding cube.
  [[nodiscard]] int Set(KX3DGeometryModel const& model, KXSphere const& sphere);
  /// Empties the target's lists and fills them from the record as the mode
  /// says: 0, or 1 when there is no record or it is shorter than its counts
  /// say. Records no error.
  [[nodiscard]] int Get(KX3DGeometryVisu& target, GetMode mode);
  /// Writes the record's bytes as held: the stream's result (nothing is
  /// written for a geometry that never had a record).
  [[nodiscard]] int Stream(KXStream& stream);
  /// Reads one record from the stream, keeping sphere as it is: 0, or 1 with
  /// "Read.OutOfBound" when the stream ends first, "Unstream.InvalidIndex"
  /// for an index outside the vertices, "Unstream.InvalidLength" for a
  /// negative count, a fan or strip shorter than 3 or primitives needing
  /// more indices than the record has. The record grows only as its bytes
  /// arrive; a refused record leaves the geometry without one.
  [[nodiscard]] int Unstream(KXStream& stream);
  /// 1 when the record holds no vertex, index or primitive (20 bytes).
  int IsEmpty();
  /// 1 when the triangles' vertex normals are coplanar on the whole (flat
  /// faces, extruded profiles), 0 for a smoothly curved mesh; cached.
  int IsExtrusionLike();
  /// Counts vertices, triangles, fans and strips: 0, or 1 when Get fails.
  [[nodiscard]] int GetStats(Stats& stats);

  /// Cache of IsExtrusionLike: -1 not computed, 0 or 1.
  KXInteger extrusionLike = -1;
  /// The compact record.
  KXStreamBufferMemory buffer;

 private:
  template <class Mesh>
  int _Write(Mesh const& mesh, KXSphere const& quantisation);
};
