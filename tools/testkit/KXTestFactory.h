#pragma once
// KXTestFactory: the topology builder of the tests (KXTestTopology) whose
// items and geometry are registered with a kernel factory instead of being
// kept by the builder, so that the factory owns and deletes them. Shapes
// are registered in the order the builder makes them (a prism: the solid,
// its shell, then its planes, vertices, edges and their lines and points,
// wires and faces).

#include "KXGMFactory.h"
#include "KXTestTopology.h"

class KXTestFactory : public KXTestTopology {
 public:
  explicit KXTestFactory(R<KXGMFactory> const& factory) : _factory(factory) {}

  /// The box [x0, x1] × [y0, y1] × [z0, z1] as a prism, made the container
  /// of everything below it.
  KXTop1Solid* Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    Loop base;
    base.Add(KXDPoint2(x0, y0));
    base.Add(KXDPoint2(x1, y0));
    base.Add(KXDPoint2(x1, y1));
    base.Add(KXDPoint2(x0, y1));
    KXTop1Solid* solid = Prism(base, z0, z1);
    solid->PutContainerOnBorder(R<KXTop1Item>(solid));
    return solid;
  }

  /// The box [x0, x1] × [y0, y1] × [z0, z1] made by the factory's own
  /// operations: the rectangle's face on the floor plane at z0, extruded by
  /// z1 - z0, as the model builds walls.
  static R<KXTop1Solid> ExtrudedBox(KXGMFactory& f, double x0, double y0, double x1, double y1, double z0,
                                    double z1) {
    KXTList<KXDPoint2> points;
    for (KXDPoint2 p : {KXDPoint2(x0, y0), KXDPoint2(x1, y0), KXDPoint2(x1, y1), KXDPoint2(x0, y1), KXDPoint2(x0, y0)})
      points.Add(p);
    R<KXGeomSurf> plane(f.CreatePlaneFloor(z0, 1).Get());
    R<KXTop1Wire> wire = f.CreateWire_From2DPoints(points, plane, 0);
    R<KXTop1Face> face = f.CreateFace_FromWires(wire, KXTList<R<KXTop1Wire>>());
    return f.CreateSolid_ExtrudeFace(face, z1 - z0);
  }

 protected:
  void _KeepTop(KXTop1Item* item) override { _factory->AddTopItem(R<KXTop1Item>(item)); }
  void _KeepGeom(KXGeomItem* geom) override { _factory->AddGeomItem(R<KXGeomItem>(geom)); }

 private:
  R<KXGMFactory> _factory;
};
