#include "KXUIThumbnailLoader.h"

#include "KXError.h"
#include "KXProcess.h"
#include "KXThread.h"
#include "KXThreadQueue.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIThumbnailAccess.h"
#include "KXUIThumbnailFactory.h"

KX_DEFINE_TYPE(KXUIThumbnailLoader, KXObject)
KX_EVENT_DEFINE(KXUIThumbnailLoader, ThumbnailLoaded);

namespace {

// The loader while it lives.
KXUIThumbnailLoader* gLoader = nullptr;

}  // namespace

KXUIThumbnailLoader& KXUIThumbnailLoader::Get() {
  if (!gLoader) gLoader = new KXUIThumbnailLoader;
  return *gLoader;
}

KXUIThumbnailLoader::KXUIThumbnailLoader() : _queue(new KXThreadQueue(KXString(u"KXUIThumbnailLoader"), 1)) {
  (void)_queue->Start(1, KXThread::Low);
  _endCallback = KXProcess::GetEventSource()->AddCallback(R<KXObject>(this), KXProcess::GetEndEvent(),
                                                          KXEventSource::Fn(&KXUIThumbnailLoader::_OnEnd));
}

KXUIThumbnailLoader::~KXUIThumbnailLoader() {
  if (gLoader == this) gLoader = nullptr;
  KXProcess::GetEventSource()->RemoveCallback(_endCallback);
  // Waiting requests are dropped; one being made finishes without effect.
  _ending = true;
  _queue->Reset();
  delete _queue;
}

void KXUIThumbnailLoader::_OnEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { delete this; }

int KXUIThumbnailLoader::GetThumbnail(R<KXEventSource> const& listener, KXString const& address, KXString const& kind,
                                      KXVector2 const& size, R<KXUIImage>& out, Status& status) {
  status = None;
  if (_failed.Contains(address)) return 0;
  R<KXUIImage> const& made = _thumbnails.Get(address);
  if (made) {
    out = made;
    status = Available;
    return 0;
  }
  if (_pending.Contains(address)) {
    status = Pending;
    return 0;
  }
  KXUIThumbnailAccess::Status ready = 0;
  int failed;
  {
    // Refusals are answered by the status; callers see no errors.
    KXErrorKeepScope keep;
    failed = !KXUIThumbnailFactory::IsSupported(kind) || KXUIThumbnailAccess::IsThumbnailReady(address, kind, ready);
  }
  if (failed) {
    _failed.Insert(address);
    return 0;
  }
  Task* task = new Task;
  task->address = address;
  task->kind = kind;
  task->size = size;
  task->listener = listener;
  if (ready == 1) {
    _pending.Insert(address);
    _OnThumbnailLoad(R<KXObject>(task));
    delete task;
    R<KXUIImage> const& now = _thumbnails.Get(address);
    if (!_failed.Contains(address) && now) {
      out = now;
      status = Available;
    }
    return 0;
  }
  _pending.Insert(address);
  _queue->AddTask(R<KXObject>(this), KXThread::BodyFn(&KXUIThumbnailLoader::_OnThumbnailLoad), R<KXObject>(task));
  status = Pending;
  return 0;
}

void KXUIThumbnailLoader::_OnThumbnailLoad(R<KXObject> const& argument) {
  R<Task> task(argument);
  if (!task) return;
  KXUIImageData data;
  int failed;
  {
    KXErrorKeepScope keep;
    failed = KXUIThumbnailAccess::GetThumbnail(task->address, task->kind, data);
  }
  if (_ending) return;
  if (failed) {
    _failed.Insert(task->address);
  } else {
    KXUIImage* image = new KXUIImage;
    if (data.GetPixels() && image->SetImageData(data) == 0) {
      _thumbnails.Set(task->address, R<KXUIImage>(image));
    } else {
      delete image;
      _failed.Insert(task->address);
    }
  }
  _pending.Remove(task->address);
  // Listeners are user interface, which runs on the main thread: the event
  // is posted to them, never sent from this thread.
  if (task->listener) task->listener->PostEvent(ThumbnailLoaded);
}
