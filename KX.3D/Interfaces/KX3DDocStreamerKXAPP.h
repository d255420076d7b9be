#pragma once
// KX3DDocStreamerKXAPP: the document streamer of application documents
// (".KXApp" files), which describe a scripted application: its user
// interface, scripts and starting project. Opening one imports no geometry:
// the streamer picks the application loader that reads the file and hands
// it the file with the document name given in the name's query part
// ("?doc=NAME"). Saving is refused.
//
// The loaders belong to the application layers above the 3D scene; they
// install themselves with SetLoaders. The file is outside input: it is read
// into memory up to 16 MiB and parsed by the foundation's XML reader (no
// external entity, DTD or network access) for the root's "version" only;
// what the application names is checked by its loader.

#include "KX3DDocStreamer.h"

class KXStream;
class KXStreamCallback;

class KX3DDocStreamerKXAPP : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  /// An application loader: reads the application document at path from
  /// the stream, opening the named document (empty for none) into doc. 0,
  /// or 1 with the reason recorded.
  typedef int (*Loader)(KXString const& path, KXString const& document, KXStream& stream, R<KX3DDoc>& doc,
                        R<KXStreamCallback> const& callback);
  struct Loaders {
    /// The edition controller, for paths ending with "ZPV.KXApp".
    Loader controllerZPV = nullptr;
    /// The consumer application controller, for documents before version 1.
    Loader controllerKXApp = nullptr;
    /// The application, for documents of version 1 or later.
    Loader application = nullptr;
  };
  /// Installs the loaders (a null entry removes one). Main thread only.
  static void SetLoaders(Loaders const& loaders);
  static Loaders GetLoaders();

  /// The largest document read into memory.
  static constexpr uint64_t kMaxSize = 16u << 20;

  KX3DDocStreamerKXAPP() = default;
  ~KX3DDocStreamerKXAPP() override;

  /// Hands the document to its loader: 0 when the loader succeeded, 1 with
  /// the loader's error, "Load.TooLarge" beyond kMaxSize, the XML reader's
  /// error, the stream's error, or "Load.NoLoader" when the loader the file
  /// needs is not installed.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "TestSave.NotSupported".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;

  /// The path (before the first '?') and the value of the last "doc"
  /// parameter of the query (empty when none).
  static void SplitName(KXString const& name, KXString& path, KXString& document);
};
