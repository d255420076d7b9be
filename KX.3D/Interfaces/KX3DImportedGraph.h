#pragma once
// What the foreign-format readers hand back: a graph of groups and geometries
// whose materials the reader made and nobody else holds. A caller that keeps
// the graph without a document to own those materials deletes it here.

#include "KX3DObject.h"

/// Deletes every object below the root (the root too) and every distinct
/// material that those objects hold, with the materials' textures.
void KX3DDeleteImported(R<KX3DObject> const& root);
