#pragma once
// Helpers of the tests of the scene graph: transforms, a listener that
// records the events it receives, and a painter that records what is drawn
// through it.

#include <string>
#include <vector>

#include "KX3DGroup.h"
#include "KX3DPainter.h"
#include "KXTestPainter.h"
#include "KXEventSource.h"
#include "KXTransform3.h"

namespace {

inline KXTransform3 Translation(KXFloat x, KXFloat y, KXFloat z) {
  KXTransform3 t;
  KXTransform3::GetTranslation(KXVector3(x, y, z), t);
  return t;
}

inline KXTransform3 Scaling(KXFloat x, KXFloat y, KXFloat z) {
  KXTransform3 t;
  KXTransform3::GetScaling(KXVector3(x, y, z), t);
  return t;
}

class KXTestListener : public KXObject {
 public:
  void OnModified(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument) {
    senders.push_back(sender.Get());
    events.push_back(event);
    seen.push_back(argument.Get());
  }
  std::vector<KXObject*> senders;
  std::vector<KXEvent> events;
  std::vector<KXObject*> seen;
};

/// Records what is drawn through it.
class KXTestRecordingPainter : public KXTestNullPainter {
 public:
  int SetMaterial(R<KX3DMaterial> const& m) override {
    material = m;
    return 0;
  }
  R<KX3DMaterial> GetMaterial() override { return material; }
  ZMode SetZMode(ZMode mode) override {
    ZMode const before = zMode;
    zMode = mode;
    return before;
  }
  int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) override {
    std::string line = "polyline";
    for (int i = 0; i < count; ++i) {
      KXPoint3 const p = transform ? *transform * points[i] : points[i];
      line += " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    calls.push_back(line + Modes());
    return 0;
  }
  int Draw3DFan(TexturedVertex const* vertices, int triangles, KXTransform3 const*) override {
    std::string fan = "fan " + std::to_string(triangles);
    for (int i = 0; i < triangles + 2; ++i) fan += " " + std::to_string(static_cast<int>(vertices[i].u));
    calls.push_back(fan + Modes());
    fans.emplace_back(vertices, vertices + triangles + 2);
    drawnMaterials.push_back(material);
    return 0;
  }
  int Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const*) override {
    calls.push_back("geometry");
    geometries.push_back(geometry);
    drawnMaterials.push_back(material);
    return 0;
  }
  int GetPerformanceFilter() override { return performanceFilter; }
  void SetSun(KXVector3 const& direction) { _sunDirection = direction; }
  std::string Modes() { return " z" + std::to_string(zMode) + " light" + std::to_string(GetLightningMode()); }

  R<KX3DMaterial> material;
  ZMode zMode = ZTestWrite;
  std::vector<std::string> calls;
  // The vertices of each fan, the geometries drawn, and the material of
  // each fan or geometry call, in call order.
  std::vector<std::vector<TexturedVertex>> fans;
  std::vector<R<KX3DGeometry>> geometries;
  std::vector<R<KX3DMaterial>> drawnMaterials;
  int performanceFilter = 0;
};

}  // namespace
