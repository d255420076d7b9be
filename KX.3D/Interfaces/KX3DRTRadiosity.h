#pragma once
// KX3DRTRadiosity: the real-time radiosity of a scene, baked indirect-light
// maps of its large flat faces. Each map is a picture laid over the rectangle
// that bounds one face, with the transform from world coordinates to the map
// and the light level a full texel stands for. A face finds its map by its
// rectangle: the map whose transform is exactly the inverse of the face's
// rectangle, so maps survive edits of the graph as long as their face keeps
// its rectangle. The native 3D format stores the maps (Stream, Unstream).
//
// The object owns the textures of its maps. Used by one thread at a time.

#include "KX3DOccurence.h"
#include "KXEventSource.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXType.h"

class KX3DGeometryVisu;
class KX3DRayRender;
class KX3DScene;
class KX3DTexture;
class KXStream;

class KX3DRTRadiosity : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// One map: the picture (PNG data), world to map coordinates (a face point
  /// maps to (s, t, h), s and t from 0 to 1 across the map, h its height
  /// above the face) and the light level of a full texel.
  struct RadiosityMap {
    R<KX3DTexture> texture;
    KXTransform3 transform;
    KXFloat scale = 0;
  };

  /// First int of the stream since scales are stored; older streams begin
  /// with the count.
  static constexpr int kMarker = -12872;
  static constexpr int kVersion = 1;

  /// Empty and dirty; listens to graph and occurrence changes.
  KX3DRTRadiosity();
  /// Deletes the maps' textures.
  ~KX3DRTRadiosity() override;
  KX3DRTRadiosity(KX3DRTRadiosity const&) = delete;
  KX3DRTRadiosity& operator=(KX3DRTRadiosity const&) = delete;

  /// Marks the face table for a rebuild.
  void OnModifiedScene(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  /// Adds the map of the face whose rectangle is given (taking the texture),
  /// replacing the maps of the same rectangle. 0.
  int AddRadiosity(R<KX3DTexture> const& texture, KXTransform3 const& rectangle, KXFloat scale);
  /// The map of a face occurrence: no texture, the identity and a scale of
  /// 1 when it has none. Rebuilds the face table first when the graph
  /// changed. 0, or 1 when that rebuild fails.
  [[nodiscard]] int GetRadiosity(KX3DOccurence const& face, R<KX3DTexture>& texture, KXTransform3& transform,
                                 KXFloat& scale);
  /// Rebuilds the face table from the graph below root. 0.
  int Attach(R<KX3DObject> const& root);
  /// Files the faces below the occurrence (restored on return). 0.
  int Attach(KX3DOccurence& occurence);
  /// Appends every occurrence below root whose leaf is a compact mesh. 0.
  static int GetFaces(KX3DOccurence const& root, KXTList<KX3DOccurence>& faces);
  /// The rectangle of a face occurrence in world coordinates: 1 when its
  /// leaf is not a compact mesh or not a flat face, else 0.
  [[nodiscard]] static int GetRectangle(KX3DOccurence const& face, KXTransform3& rectangle);
  /// The rectangle of a flat mesh taken through the transform: a frame whose
  /// rows are the sides U and V, the unit normal and the corner, so that it
  /// takes the unit square (s, t, 0) onto the rectangle. The plane is that of
  /// the first triangle; 1 when there is no triangle, a vertex lies more than
  /// 0.3 off that plane, or the rectangle has no extent; else 0.
  [[nodiscard]] static int GetRectangle(KX3DGeometryVisu const& mesh, KXTransform3 const& transform,
                                        KXTransform3& rectangle);
  /// Bakes a map for every flat face of the scene of at least 1,000,000
  /// square units whose sample point, ten units off the face, lies in a
  /// visibility cell, with the tracer from that point (at most 40 units and
  /// 1024 texels a side); other faces and maps are left as they are. The
  /// scene's viewpoint is restored. 0, or 1 with the tracer's or the image
  /// encoder's error when a map cannot be made.
  [[nodiscard]] int CreateAll(KX3DRayRender& tracer, R<KX3DScene> const& scene);
  /// Drops the maps that no face below root uses. 0.
  int Cleanup(R<KX3DObject> const& root);

  /// Writes the maps: marker, version, count, then per map its transform,
  /// the size and bytes of its picture and its scale. 0, or 1 at the first
  /// failed write ("Stream.TooLarge" for a picture past 2 GB).
  [[nodiscard]] int Stream(KXStream& stream) const;
  /// Appends the maps of a stream (scale 1 in the form without marker): 0,
  /// or 1 with "Unstream.UnsupportedVersion" (version, 1), "Unstream.BadCount"
  /// or "Unstream.BadSize" for counts and sizes that the bytes left cannot
  /// hold, or the stream's error.
  [[nodiscard]] int Unstream(KXStream& stream);
  /// Writes each map's picture to folder/INDEX.png, creating the folder:
  /// 0, or 1 at the first failure.
  [[nodiscard]] int Dump(KXString const& folder) const;

  /// 1 when the face table must be rebuilt before the next lookup.
  int dirty = 1;
  /// The map of each face occurrence that has one.
  KXTDictionary<KX3DOccurence, RadiosityMap> faces;
  /// The maps in the order they were added.
  KXTList<RadiosityMap> maps;

 private:
  KXTList<KXEventSource::CallbackID> _callbacks;
  KXTList<KXPointer> _kinds;
};
