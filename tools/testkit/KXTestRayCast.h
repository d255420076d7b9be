#pragma once
// Runs the ray-cast coverage oracle (KX.3D.UI/Tests/Data/raycast_coverage.py)
// for triangles seen from a viewpoint into a w x h image: one answer row, 1
// where the ray through a pixel's centre hits a triangle, else 0.

#include <string>
#include <vector>

#include "KX3DViewpoint.h"
#include "KXPythonOracle.h"

namespace KXTest {

// `triangles` holds three corners per triangle; `script` is the oracle's path.
inline std::vector<OracleRow> RayCastCoverage(std::string const& script, int w, int h, KX3DViewpoint const& v,
                                              std::vector<KXPoint3> const& triangles) {
  OracleRow input = {double(w), double(h), v.eye.x, v.eye.y, v.eye.z, v.sight.x, v.sight.y, v.sight.z,
                     v.up.x,    v.up.y,    v.up.z,  v.fov};
  for (KXPoint3 const& q : triangles) input.insert(input.end(), {q.x, q.y, q.z});
  return RunOracle(script, "coverage", {input}, size_t(w * h));
}

}  // namespace KXTest
