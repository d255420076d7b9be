#pragma once
// KX3DDocStreamerDEBUGKX3: a write-only dump of a 3D document's scene graph
// as indented XML, for developers: every object becomes an element named
// after its class, with an id (the class name and the number of objects met
// so far), its flags, sphere, material values, textures and child
// references; an object met again is only named by its id. Texture pictures
// are written beside the dump, as DOCUMENT-FOLDER/maps/ID.png or .jpg.
// Reached by saving to an address ending in "DEBUGKX3"; never offered for
// opening or among the formats a document can be saved as.

#include "KX3DDocStreamer.h"
#include "KXTDictionary.h"

class KXXmlDom;

class KX3DDocStreamerDEBUGKX3 : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerDEBUGKX3() = default;
  ~KX3DDocStreamerDEBUGKX3() override;

  /// 1 with "Load.NotSupported".
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// Writes the dump: 0, or 1 with "Save.NoScene" for a document without
  /// scene root, or the error of a picture that cannot be told or written
  /// (nothing written to the stream then).
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "TestSave.NotSupported".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 1 with "TestOpen.NotSupported".
  [[nodiscard]] int TestOpen() override;

  /// Fills the element of the object (recursive): 0 or 1.
  [[nodiscard]] int Stream(R<KXObject> const& object, KXXmlDom& element, KXTDictionary<R<KXObject>, KXString>& ids);
  /// The object's id, entering it when new; "Null" for none.
  static KXString GetID(R<KXObject> const& object, KXTDictionary<R<KXObject>, KXString>& ids);

  /// The folder of the document being dumped: its address up to its last
  /// "/".
  KXString folder;
};
