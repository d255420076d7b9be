#pragma once
// KX3Format: the reader and writer of the native binary 3D format, one
// instance per file. This build does not read the format yet: UnstreamAll
// refuses every file, so content stored in it (configured variants of group
// loaders) is shown without it.
//
// Kinds of group stored as XML in the format (group loaders, trees, light
// sources) read their element through KX3DGroup::Unstream, which receives
// the format that reads them.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KX3DMaterial;
class KXStream;

class KX3Format {
 public:
  KX3Format();
  ~KX3Format();
  KX3Format(KX3Format const&) = delete;
  KX3Format& operator=(KX3Format const&) = delete;

  /// Reads a whole file from the stream into root (a scene or a group);
  /// namedMaterials receives each material under its own name, library the
  /// further names that the file's name table gives to materials, created
  /// every object made; each may be null. 0, or 1 with the reason recorded:
  /// in this build always 1 with "UnstreamAll.NotAvailable".
  [[nodiscard]] int UnstreamAll(KXStream& stream, R<KXObject>& root,
                                KXTDictionary<KXString, R<KX3DMaterial>>* namedMaterials,
                                KXTDictionary<KXString, R<KX3DMaterial>>* library, KXTList<R<KXObject>>* created);

  /// The address of the document being read, empty when it is not known.
  /// Groups read from the file judge the addresses they name by it (a model
  /// from the content repository or the web may name only repository,
  /// relative and resource addresses).
  KXString address;
};
