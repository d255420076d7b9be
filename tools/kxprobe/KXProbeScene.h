#pragma once
// The probe scene text, shared by the verbs that build scenes from text:
//   view EX EY EZ SX SY SZ UX UY UZ FOV   the viewpoint (FOV vertical, radians)
//   material HUE SATURATION DIFFUSION OPACITY   starts a new mesh
//   tri X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3         a triangle (millimetres)
//   # ...                                  a comment
// The scene's root group holds one mesh per material line (flat normals,
// solid flag cleared, identity reference); triangles before any material
// line go to a mesh of hue 0, saturation 1, diffusion 1, opacity 1.

#include <string>

class KX3DDocVisu;

namespace KXProbe {

/// Fills the document's scene (its root group, meshes and materials, all
/// owned by the document) from the text: 0, or 1 with "scene.BadLine".
int ReadProbeScene(std::string const& text, KX3DDocVisu& doc);

/// A plain document, linked while this lives, whose scene Read fills from
/// the probe scene file at `path`: 0, or 1 with the error recorded.
struct ProbeDocument {
  KX3DDocVisu* doc;
  ProbeDocument();
  ~ProbeDocument();
  [[nodiscard]] int Read(std::string const& path);
};

}  // namespace KXProbe
