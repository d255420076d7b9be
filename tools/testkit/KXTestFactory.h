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

 protected:
  void _KeepTop(KXTop1Item* item) override { _factory->AddTopItem(R<KXTop1Item>(item)); }
  void _KeepGeom(KXGeomItem* geom) override { _factory->AddGeomItem(R<KXGeomItem>(geom)); }

 private:
  R<KXGMFactory> _factory;
};
