#pragma once
// The start that the two kinds of ID paths ("ID->name->..."), the model
// object path and the value path, share: the path's parts and the object
// its first ID names in the owner's document.

#include "KXModelObject.h"

/// Splits the path at its arrows and finds the object of its first part in
/// the owner's document. 0, or 1 with the key, under the caller's source,
/// "Build.ListEmpty" (the path) for fewer than two parts, "Build.docNULL"
/// (the path) when the owner has no document, or "Build.specNULL" (the ID)
/// when the document has no such object.
[[nodiscard]] int KXPathStart(char const* source, KXSpecification const& owner, KXString const& path,
                              KXTList<KXString>& parts, R<KXSpecification>& first);
