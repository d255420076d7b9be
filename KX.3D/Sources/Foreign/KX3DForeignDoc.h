#pragma once
// What the streamers of foreign formats share: the document a reader's graph
// goes into, and the view it opens with.

#include "KX3DDocVisu.h"
#include "KX3DGroup.h"
#include "KXVector3.h"

class KXStream;

/// Appends every distinct material below the root (and its textures, which
/// the material owns) to the document's objects, so that the document
/// deletes them with itself.
void KX3DHoldMaterials(R<KX3DObject> const& root, KX3DDocVisu& doc);

/// Makes the group the scene's root (its sphere computed), then points the
/// viewpoint along sight with the given up vector and reframes it on the
/// root's sphere.
void KX3DShowImported(KX3DScene& scene, KX3DGroup& root, KXVector3 const& sight, KXVector3 const& up);

/// The thin streamers over the mesh and drawing readers.
enum class KX3DForeignFormat { OBJ, STL, SVG, WRL };

/// Reads the stream with the format's reader into a new plain document:
/// 0 with doc set, or 1 with the reader's error and doc unchanged.
[[nodiscard]] int KX3DLoadForeign(KX3DForeignFormat format, KXString const& name, KXStream& stream, R<KX3DDoc>& doc);
