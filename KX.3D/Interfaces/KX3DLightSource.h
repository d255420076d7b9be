#pragma once
// KX3DLightSource: a light placed in the scene graph like any object, stored
// by the native 3D format as one XML element. Its kinds give the ray tracer
// their emitting samples and the light-editing view a small marker mesh:
// KX3DLightSourcePoint emits from one point, KX3DLightSourceRectangle from
// the rectangle O + a·U + b·V (a, b in [0, 1]) of its transform's rows.

#include "KX3DGroup.h"
#include "KX3DLight.h"
#include "KX3DOccurence.h"
#include "KXPoint3.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXUIFColor.h"

class KX3DLightSource : public KX3DGroup {
  KX_DECLARE_TYPE()

 public:
  /// A sample emitting in all directions: position, then power.
  struct EmmitingPoint {
    KXFloat x = 0, y = 0, z = 0;
    KXFloat r = 0, g = 0, b = 0;
  };
  /// A surface element: point, direction and power (no kind here makes any).
  struct EmmitingSurface {
    KXFloat point[3] = {0, 0, 0};
    KXFloat direction[3] = {0, 0, 0};
    KXFloat power[3] = {0, 0, 0};
  };

  ~KX3DLightSource() override;

  KXUIFColor GetLight() const { return _light; }
  void SetLight(KXUIFColor const& colour) { _light = colour; }

  /// A light source knows no box: 0, box unchanged.
  int GetBox(KXBox& box) override;
  /// Nothing to load: 0.
  [[nodiscard]] int Fill() override;
  /// Names the element "Light" and writes the colour as "R", "G", "B": 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// Reads "R", "G", "B" (a missing one gives 0): 0.
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  /// 1: stored as XML.
  int XMLStreaming() override;

  /// Appends the source's emitting samples, spacing being the wanted
  /// distance between samples: 0.
  [[nodiscard]] virtual int BuildRayTrace(KXTList<EmmitingSurface>& surfaces, KXTList<EmmitingPoint>& points,
                                          KXFloat spacing) = 0;
  /// Real-time lights of the source: none so far, 0.
  [[nodiscard]] virtual int BuildRealTime(KXTList<KX3DLight>& lights) = 0;
  /// A new marker geometry (owned by the caller) in object: 0.
  [[nodiscard]] virtual int BuildRep(R<KX3DObject>& object) = 0;

  /// Appends the occurrence of every light source below root, root included,
  /// depth first, a source after the sources it holds: 0.
  static int EnumLightSources(R<KX3DObject> const& root, KXTList<KX3DOccurence>& list);
  /// The recursive step from the occurrence being visited.
  static int EnumLightSources(R<KX3DObject> const& root, KXTList<KX3DOccurence>& list, KX3DOccurence& occurence);

 protected:
  KXUIFColor _light;
};

class KX3DLightSourcePoint : public KX3DLightSource {
  KX_DECLARE_TYPE()

 public:
  ~KX3DLightSourcePoint() override;

  int Set(KXPoint3 const& point) {
    position = point;
    return 0;
  }
  /// The base's element with children "x", "y", "z": 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// The base's attributes, then each "x", "y" or "z" child sets its
  /// coordinate (others ignored, missing ones keep their value): 0.
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  /// One sample at the position, of power colour × 1,000,000.
  [[nodiscard]] int BuildRayTrace(KXTList<EmmitingSurface>& surfaces, KXTList<EmmitingPoint>& points,
                                  KXFloat spacing) override;
  [[nodiscard]] int BuildRealTime(KXTList<KX3DLight>& lights) override;
  /// An empty marker mesh.
  [[nodiscard]] int BuildRep(R<KX3DObject>& object) override;

  KXPoint3 position;
};

class KX3DLightSourceRectangle : public KX3DLightSource {
  KX_DECLARE_TYPE()

 public:
  ~KX3DLightSourceRectangle() override;

  int Set(KXTransform3 const& t) {
    transform = t;
    return 0;
  }
  /// The base's element with sixteen "m" children, the transform row by row: 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// The base's attributes, then the k-th child gives value k; a child not
  /// named "m" fails with "Unstream.Malformed" (values read so far stay);
  /// children past the sixteenth are ignored.
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  /// |U|·|V| / spacing² samples (at least one), each carrying its share of
  /// colour × area, at positions drawn from the process generator reseeded
  /// with 271,173, so that every call gives the same samples.
  [[nodiscard]] int BuildRayTrace(KXTList<EmmitingSurface>& surfaces, KXTList<EmmitingPoint>& points,
                                  KXFloat spacing) override;
  [[nodiscard]] int BuildRealTime(KXTList<KX3DLight>& lights) override;
  /// The rectangle as one strip of four vertices.
  [[nodiscard]] int BuildRep(R<KX3DObject>& object) override;

  /// Rows: U, V, the normal, the corner O.
  KXTransform3 transform;
};
