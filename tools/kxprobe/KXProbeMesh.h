#pragma once
// The mesh text shared by the verbs on meshes, one item per line:
//   v X Y Z NX NY NZ   a vertex (position, normal)
//   t U V / w U V      first / second texture set, one per vertex, in order
//   tri A B C          a separate triangle
//   fan I0 I1 ...      a triangle fan
//   strip I0 I1 ...    a triangle strip

#include <string>

class KX3DGeometryModel;

namespace KXProbe {
/// The shortest "%.9g" text of a number, whatever the locale.
std::string Number(double value);
/// Reads mesh text into a model: true, or false with the error recorded.
bool ReadMesh(std::string const& text, KX3DGeometryModel& model);
}  // namespace KXProbe
