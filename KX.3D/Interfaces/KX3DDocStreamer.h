#pragma once
// KX3DDocStreamer: the reader and writer of 3D documents in one file format.
// A format's streamer is named "KX3DDocStreamer" followed by the format's
// upper-case file extension ("KX3DDocStreamerKX3") and made through the
// streamer registry (KX3DDocStreamerFactory, KXFactories.h), so that the
// document layer finds the streamer of a file from its extension alone.

#include "KXObject.h"
#include "KXStreamCallback.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DDoc;
class KXStream;

class KX3DDocStreamer : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamer() = default;
  ~KX3DDocStreamer() override;

  /// Reads a new document from the stream (positioned at the start of the
  /// data); name is the document's address as given to the opener. 0 with
  /// doc set, or 1 with the reason recorded; doc may then hold a partly
  /// built document, which the caller deletes.
  [[nodiscard]] virtual int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) = 0;
  /// Writes the document to the stream from its position: 0, or 1 with the
  /// reason recorded.
  [[nodiscard]] virtual int Save(R<KX3DDoc> const& doc, KXStream& stream) = 0;
  /// 0 when this document can be written in the format; otherwise non-zero
  /// with the reason recorded.
  [[nodiscard]] virtual int TestSave(R<KX3DDoc> const& doc) = 0;
  /// 0 when the format can be read; otherwise non-zero with the reason
  /// recorded.
  [[nodiscard]] virtual int TestOpen() = 0;
  /// Non-zero when the format is offered only in the development stage. The
  /// base answers 0.
  virtual int IsDevStage();

  /// The texts of a file type as open and save dialogs show them.
  struct Extension {
    KXString name;
    KXString description;
    /// The pattern shown in a file chooser, such as "*".
    KXString extension;
  };
  /// Fills the texts of a file type from the locale dictionaries: for an
  /// empty extension (all files) the dictionary "KX3DDocStreamer" with the
  /// keys "AllFiles/Name", "AllFiles/Description", "AllFiles/Extension"
  /// (defaults "AllFiles", "AllFiles", "*"); for another the dictionary
  /// named by the extension with the keys "Name", "Description" and
  /// "Extension" (each defaulting to the extension). Returns 0.
  static int GetExtension(KXString const& extension, Extension& out);
  /// Appends the suffix (class name without "KX3DDocStreamer", upper case)
  /// of every registered streamer, in registry order. Returns 0.
  static int GetExtensions(KXTList<KXString>& out);
  /// Appends the suffix of every registered streamer whose TestSave accepts
  /// the document, in registry order: 0, or 1 with
  /// "GetSupportedExtensions.NoDocument" (list unchanged) without document.
  [[nodiscard]] static int GetSupportedExtensions(R<KX3DDoc> const& doc, KXTList<KXString>& out);

  /// The progress callback of a load, set by the opener just before Load;
  /// a streamer may hand it to the streams it reads. Empty by default.
  R<KXStreamCallback> callback;
};
