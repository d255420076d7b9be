#include "KX3DRenderingClient.h"

#include <algorithm>
#include <vector>

#include "KX3DScene.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXMainThreadSection.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXThread.h"
#include "KXUIHDRImage.h"

KX_DEFINE_TYPE(KX3DRenderingClient, KXEventSource)

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRenderingClient";

/// Largest scene the 32-bit lengths of the job file and the upload can carry.
constexpr uint64_t kMaxSceneBytes = uint64_t(1) << 32;

/// An image side from the job's float size: truncated, 0 for what is not a
/// positive number within the tracer's reach.
int Side(KXFloat value) { return value >= 1 && value < 1048576 ? int(value) : 0; }

bool IsLoopback(KXString const& host) {
  if (host == KXString(u"localhost") || host == KXString(u"::1") || host == KXString(u"[::1]")) return true;
  // 127.0.0.0/8 written as four decimal numbers.
  KXInteger const n = host.Length();
  if (n < 9 || host.SubKXString(0, 4) != KXString(u"127.")) return false;
  int dots = 0, digits = 0;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t const c = host.Get()[i];
    if (c == u'.') {
      if (!digits) return false;
      ++dots;
      digits = 0;
    } else if (c >= u'0' && c <= u'9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return dots == 3 && digits > 0;
}

}  // namespace

KX3DRenderingClient::KX3DRenderingClient() {
  if (KXSettings* settings = KXSettings::GetSettings(KXString(u"Rendering"), KXString(u"Service")))
    _serviceAddress = settings->strings.Get(KXString(u"address"));
}

KX3DRenderingClient::~KX3DRenderingClient() = default;

KX3DRenderingClient& KX3DRenderingClient::SetDispatching(Dispatching value) {
  _dispatching = value;
  return *this;
}
KX3DRenderingClient& KX3DRenderingClient::SetAntialiasing(int value) {
  _antialiasing = value;
  return *this;
}
KX3DRenderingClient& KX3DRenderingClient::SetRadiosity(KX3DRayRender::RadiosityMode value) {
  _radiosity = value;
  return *this;
}
KX3DRenderingClient& KX3DRenderingClient::SetProjection(KX3DRayRender::ProjectionMode value) {
  _projection = value;
  return *this;
}
KX3DRenderingClient& KX3DRenderingClient::SetBackground(KX3DRayRender::BackgroundMode value) {
  _background = value;
  return *this;
}
KX3DRenderingClient& KX3DRenderingClient::SetSoftShadow(float value) {
  _softShadow = value;
  return *this;
}
int KX3DRenderingClient::SetImageSize(KXVector2 const& size) {
  _imageSize = size;
  return 0;
}

void KX3DRenderingClient::SetListener(R<KXObject> const& object, Listener method) {
  _listenerObject = object;
  _listenerMethod = method;
}

int KX3DRenderingClient::CheckServiceAddress(KXString const& address) {
  KXString scheme, host, path;
  unsigned port = 0;
  bool good = KXHttpClient::SplitHttpURL(address, scheme, host, port, path) == 0;
  // A user in the authority, a query or a fragment: refused (credentials go
  // through the HTTP layer's authentication, never in addresses).
  for (KXInteger i = 0; good && i < address.Length(); ++i) {
    char16_t const c = address.Get()[i];
    if (c == u'@' || c == u'?' || c == u'#' || c < 0x20 || c == u' ') good = false;
  }
  if (good) good = scheme == KXString(u"https") || (scheme == KXString(u"http") && IsLoopback(host));
  if (!good) {
    KXError::SetNonSystemError(kSource, __LINE__, "ServiceAddress.Refused");
    return 1;
  }
  return 0;
}

int KX3DRenderingClient::WriteScene(bool whole, KXStreamBufferMemory& out) const {
  KX3Format format;
  int failed;
  if (whole || !_scene) {
    failed = format.StreamAll(out, R<KXObject>(_scene.Get()), nullptr, nullptr);
  } else {
    // Only what the picture depends on beside the camera: the graph, the
    // visibility cells and the location.
    KX3DScene copy;
    copy.SetObject(_scene->GetObject());
    copy.cellManager = _scene->cellManager;
    copy.location = _scene->location;
    failed = format.StreamAll(out, R<KXObject>(&copy), nullptr, nullptr);
  }
  if (failed) return 1;
  if (out.GetSize64() >= kMaxSceneBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetScene.TooLarge");
    return 1;
  }
  return out.SetPos64(0);
}

int KX3DRenderingClient::SetScene(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping) {
  KXCryptoSHA256 const old = _sceneHash;
  _scene = scene;
  _sceneHash = KXCryptoSHA256();
  if (scene) {
    KXStreamBufferMemory bytes;
    if (WriteScene(false, bytes) || KXCryptoSHA256::Hash(bytes, _sceneHash)) {
      _sceneHash = KXCryptoSHA256();
      return 1;
    }
  }
  if (_sceneHash != old) (void)_tracer.SetScene(R<KX3DScene>());
  _tracer.clippingPlanes = clipping;
  return 0;
}

float KX3DRenderingClient::GetProgress() {
  KXMainThreadUnsafeScope section;
  if (_tasks.count == 0) return 1;
  KXInteger done = 0;
  for (Task const& task : _tasks) done += task.state == 2;
  return float(done) / float(_tasks.count);
}

int KX3DRenderingClient::Interrupt() {
  _userInterrupted.store(1);
  _interrupted.store(1);
  _tracer.Interrupt();
  return 0;
}

bool KX3DRenderingClient::_AllDone() const {
  for (Task const& task : _tasks)
    if (task.state != 2) return false;
  return true;
}

void KX3DRenderingClient::_WorkerFailed() {
  if (_workerFailures++ == 0) _workerErrors = KXError::GetLastError()._errors;
}

void KX3DRenderingClient::_Finish(KXInteger index, KXUIHDRImage const& tile) {
  Task& task = _tasks[index];
  (void)_image->BitBlt(tile, task.left, task.top);
  task.state = 2;
  if (_listenerObject && _listenerMethod) {
    KXRect const rect(KXFloat(task.left), KXFloat(task.top), KXFloat(task.left + task.width),
                      KXFloat(task.top + task.height));
    (void)(_listenerObject.Get()->*_listenerMethod)(rect);
  }
}

int KX3DRenderingClient::Render(KXUIHDRImage& image) {
  KXMainThreadUnsafeScope section;
  _image = &image;
  int const width = Side(_imageSize.x), height = Side(_imageSize.y);
  if (image.Create(width, height, _background == KX3DRayRender::BackgroundTransparent ? 2 : 1)) return 1;
  _interrupted.store(0);
  _userInterrupted.store(0);
  _workerFailures = 0;
  _workerErrors.RemoveAll();
  _tasks.RemoveAll();
  bool const local = (_dispatching & Local) != 0, remote = (_dispatching & Remote) != 0;

  if (remote) {
    // Nothing leaves the machine unless a usable address is configured.
    if (_serviceAddress.IsEmpty()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Render.NoServiceAddress");
      return 1;
    }
    if (CheckServiceAddress(_serviceAddress)) return 1;
  }
  if (local) {
    _tracer.SetSoftShadow(_softShadow);
    _tracer.SetProjection(_projection);
    _tracer.SetAntialiasing(_antialiasing);
    _tracer.SetRadiosity(_radiosity);
    _tracer.SetBackground(_background);
    _tracer.SetPhotonCount(100);
    if (_tracer.SetScene(_scene) || _tracer.SendPhotons()) return 1;
  }
  if (remote && _CreateGroup()) return 1;

  for (int top = 0; top < height; top += kTileSize)
    for (int left = 0; left < width; left += kTileSize) {
      Task task;
      task.left = left;
      task.top = top;
      task.width = std::min(kTileSize, width - left);
      task.height = std::min(kTileSize, height - top);
      _tasks.Add(task);
    }

  std::vector<R<KXThread>> threads;
  if (local) {
    int const count = std::max(1, KXThread::GetProcessorCount());
    for (int i = 0; i < count; ++i) {
      R<KXThread> const thread =
          KXThread::Start(KXString(u"RenderLocal"), R<KXObject>(this),
                          KXThread::BodyFn(&KX3DRenderingClient::LocalNodeThread), R<KXObject>(), KXThread::Low, 0, 0);
      if (thread) threads.push_back(thread);
      else _WorkerFailed();
    }
  }
  if (remote) {
    R<KXThread> const thread =
        KXThread::Start(KXString(u"RenderRemote"), R<KXObject>(this),
                        KXThread::BodyFn(&KX3DRenderingClient::RemoteNodeThread), R<KXObject>(), KXThread::Normal, 0, 0);
    if (thread) threads.push_back(thread);
    else _WorkerFailed();
  }
  for (R<KXThread> const& thread : threads) {
    (void)thread->Wait();
    delete thread.Get();
  }

  // Tiles left undone by failed workers make the job fail with the first
  // failure's reason; an interruption by the user does not.
  bool const failed = !_userInterrupted.load() && !_AllDone();
  KXTList<KXError::Error> const reason = _workerErrors;
  if (remote && _CancelGroup()) return 1;
  _image = nullptr;
  if (failed) {
    KXError::GetLastError()._errors = reason;
    if (reason.count == 0) KXError::SetNonSystemError(kSource, __LINE__, "Render.Unfinished");
    return 1;
  }
  _tasks.RemoveAll();
  return 0;
}

int KX3DRenderingClient::LocalNode() {
  for (;;) {
    KXInteger index = -1;
    for (KXInteger i = 0; i < _tasks.count && index < 0; ++i)
      if (_tasks[i].state == 0) index = i;
    // Else a tile the service has not delivered yet.
    for (KXInteger i = 0; i < _tasks.count && index < 0; ++i)
      if (_tasks[i].state == 1 && _tasks[i].remote == 1) index = i;
    if (index < 0 || _interrupted.load()) return 0;
    Task& task = _tasks[index];
    task.state = 1;
    task.remote = 0;
    KX3DRayRender::RenderRect tile;
    tile.left = task.left;
    tile.top = task.top;
    tile.width = task.width;
    tile.height = task.height;
    tile.imageWidth = Side(_imageSize.x);
    tile.imageHeight = Side(_imageSize.y);
    tile.index = int(index);
    // Gives the section up while it renders.
    if (_tracer.Render(tile)) return 1;
    if (_interrupted.load()) return 0;
    _Finish(index, tile.image);
  }
}

void KX3DRenderingClient::LocalNodeThread(R<KXObject> const&) {
  if (LocalNode()) {
    _WorkerFailed();
    KXError::Display();
  }
}

void KX3DRenderingClient::RemoteNodeThread(R<KXObject> const&) {
  if (RemoteNode()) {
    _WorkerFailed();
    KXError::Display();
  }
}

int KX3DRenderingClient::Stream(KXStream& stream) {
  int32_t radiosity;
  switch (_radiosity) {
    case KX3DRayRender::RadiosityNormal: radiosity = 2; break;
    case KX3DRayRender::RadiosityPartial: radiosity = 1; break;
    case KX3DRayRender::RadiosityNone: radiosity = 0; break;
    default:
      KXError::SetNonSystemError(kSource, __LINE__, "Stream.UndefinedRadiosity") << int(_radiosity);
      return 1;
  }
  if (_projection != KX3DRayRender::Conic && _projection != KX3DRayRender::Spheric) {
    KXError::SetNonSystemError(kSource, __LINE__, "Stream.UndefinedProjection") << int(_projection);
    return 1;
  }
  if (_background != KX3DRayRender::BackgroundAmbient && _background != KX3DRayRender::BackgroundTransparent) {
    KXError::SetNonSystemError(kSource, __LINE__, "Stream.UndefinedBackground") << int(_background);
    return 1;
  }
  KXStreamBufferMemory scene;
  if (WriteScene(true, scene)) return 1;
  if (stream.WriteUInt(kMagic) || stream.WriteUInt(kVersion) || stream.WriteInt(Side(_imageSize.x)) ||
      stream.WriteInt(Side(_imageSize.y)) || stream.WriteInt(_dispatching) || stream.WriteFloat(_softShadow) ||
      stream.WriteInt(_antialiasing) || stream.WriteInt(radiosity) || stream.WriteInt(_projection) ||
      stream.WriteInt(_background))
    return 1;
  return scene.CompressTo(stream, KXStream::CompressionDefault);
}
