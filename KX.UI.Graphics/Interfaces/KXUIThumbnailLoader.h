#pragma once
// KXUIThumbnailLoader: the process-wide service that hands out thumbnails
// as shared images. Thumbnails that can be made at once (local files) are
// made on the calling thread; the others are made on one background thread,
// newest request first, and the requester is told by the event
// "KXUIThumbnailLoader::ThumbnailLoaded", posted to it for the main loop,
// after which it asks again. Results and failures are remembered while the
// loader lives; it deletes itself at "KXProcess::End".
//
// The loader's collections are touched only by threads that hold the
// main-thread section (its worker runs tasks holding it).

#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXType.h"
#include "KXVector2.h"

class KXThreadQueue;
class KXUIImage;

class KXUIThumbnailLoader : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// 0: no thumbnail (refused or failed); 1: being made; 2: available.
  enum Status : KXInteger { None = 0, Pending = 1, Available = 2 };

  /// One request.
  class Task : public KXObject {
   public:
    KXString address;
    KXString kind;
    KXVector2 size;
    R<KXEventSource> listener;
  };

  /// The loader, made when none exists.
  static KXUIThumbnailLoader& Get();
  ~KXUIThumbnailLoader() override;

  /// Answers the thumbnail of the address (out set, status Available), or
  /// that it is being made (Pending: the listener is told when it is done),
  /// or that there is none (None). Returns 0.
  int GetThumbnail(R<KXEventSource> const& listener, KXString const& address, KXString const& kind,
                   KXVector2 const& size, R<KXUIImage>& out, Status& status);

  static KXEvent GetThumbnailLoadedEvent() { return ThumbnailLoaded; }
  static KXEvent const ThumbnailLoaded;

  /// The work queue, for tests that watch it.
  KXThreadQueue& _GetQueue() { return *_queue; }

 private:
  KXUIThumbnailLoader();
  void _OnThumbnailLoad(R<KXObject> const& task);
  void _OnEnd(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  KXTDictionary<KXString, R<KXUIImage>> _thumbnails;
  KXTHashtable<KXString> _failed;
  KXTHashtable<KXString> _pending;
  KXThreadQueue* _queue;
  KXInteger _endCallback = 0;
  /// Set while the loader is being deleted: a task that ends then changes
  /// nothing and tells nobody.
  bool _ending = false;
};
