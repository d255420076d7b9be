#pragma once
// KXSessionStreams: named byte streams kept in memory for the rest of the run
// (the "session://" names of the stream access registry). Names may contain
// folders ("/" or "\"); letter case does not matter. Nothing survives the
// process.

#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXString.h"
#include "KXTDictionary.h"

class KXSessionStreams {
 public:
  class Directory : public KXObject {
   public:
    /// Upper-cased name of every entry to the entry's name.
    KXTDictionary<KXString, KXString> names;
    KXTDictionary<KXString, KXObjectCounterHandler<Directory>> folders;
    KXTDictionary<KXString, KXObjectCounterHandler<KXStreamBufferMemory>> streams;
  };

  /// The process-wide store.
  static KXSessionStreams& GetInstance();

  /// The folder of a folder part: 0, or 1 with "GetDirectory.NotFound".
  [[nodiscard]] int GetDirectory(KXString const& folder, R<Directory>& out, int create);
  /// The stored buffer of a name, rewound: 0, or 1 with "GetStream.NotFound"
  /// or "GetStream.IsADirectory".
  [[nodiscard]] int GetStream(KXString const& name, R<KXStreamBufferMemory>& out, int create);
  /// Stores the rest of the source under the name, replacing earlier content.
  [[nodiscard]] int Write(KXString const& name, KXStream& source);
  /// A new memory stream (owned by the caller) with a copy of the content.
  [[nodiscard]] int OpenRead(KXString const& name, R<KXStream>& out);
  /// Removes the stream: 0, or 1 with "Delete.NotFound".
  [[nodiscard]] int Delete(KXString const& name);

 private:
  KXSessionStreams();
  static void _Split(KXString const& name, KXString& folder, KXString& last);
  KXObjectCounterHandler<Directory> _root;
};
