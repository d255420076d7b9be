#pragma once
// KX3DViewpoint: the camera of a 3D scene as a plain value of eleven floats:
// the eye, the sight (unit length whenever set through SetSight or Set), the
// up direction (neither unit nor perpendicular to the sight), the vertical
// field of view in radians and a reference distance that is carried along but
// read by nothing. From it come the view matrix, the projections into a
// viewport, the side planes of the view volume, the pick ray through a pixel,
// near and far distances and reframing. A field of view of 0 or below marks a
// viewpoint not chosen yet (Null).
//
// Matrices follow KXTransform3: row vectors multiplied on the left, the
// translation in elements 12 to 14.
//
// Two stored forms: the "Viewpoint" XML element (field of view, sight, up
// and eye, no reference distance) and the 44-byte wire form that views
// exchange (the eleven floats in member order, little-endian).

#include "KX3DViewport.h"
#include "KXPlane.h"
#include "KXPoint3.h"
#include "KXSphere.h"
#include "KXTransform3.h"
#include "KXVector2.h"
#include "KXVector3.h"

class KXXmlDom;
class KXStream;
class KX3DOccurence;

class KX3DViewpoint {
 public:
  KXPoint3 eye;
  KXVector3 sight{-0.70710677f, 0, -0.70710677f};
  KXVector3 up{0, 0, 1};
  KXFloat fov = 0.7853982f;
  KXFloat refDistance = 2000;

  /// A view from the origin, looking down at 45 degrees along −x, z up.
  KX3DViewpoint() = default;

  /// The defaults with a field of view of 0: a viewpoint not chosen yet.
  static KX3DViewpoint const Null;

  /// The size of the wire form in bytes.
  static constexpr int kByteSize = 44;

  /// True when any of the eleven members differs (exact float comparison, so
  /// a member that is not a number always differs).
  bool operator!=(KX3DViewpoint const& o) const;

  /// Eye at eye, sight towards target (unit length); up and field of view stay.
  /// A target on the eye stores a zero sight.
  void Set(KXPoint3 const& eye, KXPoint3 const& target);
  /// The sight, divided by its length when that is above 0 (a zero vector is
  /// stored unchanged).
  void SetSight(KXVector3 const& v);

  /// The world-to-eye matrix (eye axes X right, Y up, Z backwards); mirror
  /// non-zero negates X. 1 with "GetTransfo.BadUp", view unwritten, when the
  /// up is parallel to the sight (or either is zero).
  [[nodiscard]] int GetTransfo(KXTransform3& view, int mirror) const;
  /// ratioY = 1 / tan(fov / 2), ratioX = ratioY × rectangle height / width.
  void GetProjectionRatios(KX3DViewport const& viewport, KXFloat& ratioX, KXFloat& ratioY) const;
  /// The perspective projection of the eye frame, placed in the viewport's
  /// rectangle: distance zNear gets depth 0, zFar depth 1. Always 0.
  int GetProjection(KX3DViewport const& viewport, KXFloat zNear, KXFloat zFar, KXTransform3& projection) const;
  /// As GetProjection, continued to view pixels (x right, y down). Always 0.
  int GetScreenProjection(KX3DViewport const& viewport, KXFloat zNear, KXFloat zFar, KXTransform3& projection) const;
  /// The four side planes of the view volume of a projection centred on the
  /// rectangle, bounding the whole view; normals point inwards. With a bad up
  /// (error recorded) the eye frame is the world's.
  void GetPlanes(KX3DViewport const& viewport, KXPlane& top, KXPlane& bottom, KXPlane& left, KXPlane& right) const;
  /// The pick ray through a view pixel: origin the eye, direction not
  /// normalised. 1 with "GetTransfo.BadUp" (origin written, direction not).
  [[nodiscard]] int GetRay(KXVector2 const& pixel, KX3DViewport const& viewport, KXPoint3& origin,
                           KXVector3& direction) const;
  /// Near and far distances along the sight enclosing the sphere; near is
  /// kept off the eye (100 for spheres above 1000, else radius / 10 when it
  /// would fall under 10 radii). Always 0.
  int GetZNearZFar(KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar) const;
  /// Moves the eye back along the sight until the sphere touches the top and
  /// bottom of the view; nothing for a radius not above 0.
  void Reframe(KXSphere const& sphere);
  /// Moves the eye so that the occurrence's leaf, placed by its path, fits
  /// the viewport (KX3DQueries::Reframe); nothing when its root is gone.
  void Reframe(KX3DOccurence const& occurence, KX3DViewport const& viewport);

  /// Makes element the "Viewpoint" element. Always 0.
  int Stream(KXXmlDom& element) const;
  /// Reads a "Viewpoint" element (the reference distance stays); 1 with
  /// "Unstream.Unrecognized" and the viewpoint unchanged for another element.
  [[nodiscard]] int Unstream(KXXmlDom const& element);

  /// Writes the 44-byte wire form; 0, or 1 when the stream fails.
  [[nodiscard]] int StreamBytes(KXStream& stream) const;
  /// Reads the 44-byte wire form and takes it whole (reference distance
  /// included); 1 with the viewpoint unchanged when fewer bytes arrive.
  [[nodiscard]] int UnstreamBytes(KXStream& stream);
};

/// The viewpoint carried by a transform: eye as a point, sight (renormalised)
/// and up as directions, the same field of view and the default reference
/// distance.
KX3DViewpoint operator*(KXTransform3 const& t, KX3DViewpoint const& v);
