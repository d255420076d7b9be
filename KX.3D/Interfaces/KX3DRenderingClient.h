#pragma once
// KX3DRenderingClient: one photo-realistic rendering job. It holds the
// settings, the scene and its clipping planes, and renders an HDR image cut
// into 64 x 64 tiles, computed by local workers ("RenderLocal" threads, one
// per processor, driving the job's own ray tracer), by a render service over
// HTTP (one "RenderRemote" thread), or both: a local worker takes over the
// tiles the service has not delivered yet. Each finished tile is reported
// to the listener. The job can be interrupted and written as a job file.
//
// The service is asked nothing unless its address is configured (setting
// "Rendering"/"Service" "address", empty by default): an https address, or
// plain http for a loopback host; an address with a user, a query or a
// fragment is refused, and addresses never appear in error texts. Every
// answer is checked (KX3DRenderServiceAnswer). New jobs render locally.
//
// Job file (Stream), little-endian: magic 0x21012009, version 2, width,
// height, dispatching, soft shadow (float), antialiasing, radiosity (2 for
// normal, 1 partial, 0 none), projection, background, then the whole scene
// in the native format, compressed (32-bit length and a zlib stream).
//
// Threads: the caller of Render and the workers hold the main-thread
// section while they run program code; they give it up while a tile
// renders, while they wait for the service and while they sleep.

#include <atomic>
#include <cstdint>

#include "KX3DRayRender.h"
#include "KXCryptoSHA256.h"
#include "KXEventSource.h"
#include "KXError.h"
#include "KXKey.h"
#include "KXPlane.h"
#include "KXRect.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXVector2.h"

class KX3DScene;
class KXStream;
class KXStreamBufferMemory;
class KXUIHDRImage;
class KXXmlDom;

class KX3DRenderingClient : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum Dispatching : int32_t { Local = 1, Remote = 2, Both = 3 };
  /// The listener of finished tiles: left, top, left + width, top + height.
  typedef unsigned int (KXObject::*Listener)(KXRect const& tile);

  static constexpr uint32_t kMagic = 0x21012009u;
  static constexpr uint32_t kVersion = 2;
  static constexpr int kTileSize = 64;
  static constexpr unsigned kFirstPoll = 250;
  static constexpr unsigned kLastPoll = 2000;

  /// One tile of the running job.
  struct Task {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t state = 0;   // 0 waiting, 1 running, 2 done
    int32_t remote = 0;  // 1 while the service holds it
  };

  /// Reads the service address from the settings.
  KX3DRenderingClient();
  ~KX3DRenderingClient() override;
  KX3DRenderingClient(KX3DRenderingClient const&) = delete;
  KX3DRenderingClient& operator=(KX3DRenderingClient const&) = delete;

  KX3DRenderingClient& SetDispatching(Dispatching value);
  KX3DRenderingClient& SetAntialiasing(int value);
  KX3DRenderingClient& SetRadiosity(KX3DRayRender::RadiosityMode value);
  KX3DRenderingClient& SetProjection(KX3DRayRender::ProjectionMode value);
  KX3DRenderingClient& SetBackground(KX3DRayRender::BackgroundMode value);
  KX3DRenderingClient& SetSoftShadow(float value);
  int SetImageSize(KXVector2 const& size);
  /// Stores the scene and its hash (of the root, cells and location only, so
  /// that the camera does not count) and the clipping planes: 0, or 1 with
  /// the writer's error or "SetScene.TooLarge" (4 GiB or more), planes then
  /// not stored.
  [[nodiscard]] int SetScene(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping);
  void SetListener(R<KXObject> const& object, Listener method);

  /// Renders the job into image (made here at the job's size with one extra
  /// layer, two with a transparent background); blocks until every worker
  /// ended. 0, also when interrupted; 1 with the reason when the service
  /// could not be used (no or a refused address, a failed request) or a
  /// worker failed and tiles were left undone.
  [[nodiscard]] int Render(KXUIHDRImage& image);
  /// Tasks done over tasks; 1 without a job.
  float GetProgress();
  /// Stops the job (any thread): 0.
  int Interrupt();
  /// Writes the job file: 0, or 1 with the stream's error or
  /// "Stream.UndefinedRadiosity", "Stream.UndefinedProjection",
  /// "Stream.UndefinedBackground", "SetScene.TooLarge".
  [[nodiscard]] int Stream(KXStream& stream);

  /// The bodies of the workers: 0, or 1 with the reason.
  [[nodiscard]] int LocalNode();
  [[nodiscard]] int RemoteNode();
  void LocalNodeThread(R<KXObject> const& argument);
  void RemoteNodeThread(R<KXObject> const& argument);

  /// 0 when the address may be used for the service: https, or http to a
  /// loopback host, without user, query or fragment; else 1 with
  /// "ServiceAddress.Refused" (the address is not repeated).
  [[nodiscard]] static int CheckServiceAddress(KXString const& address);

  KXCryptoSHA256 const& GetSceneHash() const { return _sceneHash; }
  KXString const& GetServiceAddress() const { return _serviceAddress; }
  KXString const& GetGroupId() const { return _groupId; }
  int GetServiceThreads() const { return _serviceThreads; }
  KXTList<Task> const& GetTasks() const { return _tasks; }
  KX3DRayRender& GetRayTracer() { return _tracer; }
  Dispatching GetDispatching() const { return _dispatching; }

  /// The reduced copy the hash is made of (root, cells, location), or the
  /// whole scene, in the native format: 0, or 1 with the writer's error or
  /// "SetScene.TooLarge".
  [[nodiscard]] int WriteScene(bool whole, KXStreamBufferMemory& out) const;
  /// The "Task" element of a tile.
  void BuildTask(Task const& task, KXXmlDom& element) const;

 private:
  [[nodiscard]] int _CreateGroup();
  [[nodiscard]] int _CancelGroup();
  [[nodiscard]] int _PutTask(KXXmlDom const& task, KXKey& key, int& threads);
  [[nodiscard]] int _PutScene();
  [[nodiscard]] int _Collect(KXTDictionary<KXKey, KXInteger>& inFlight, uint32_t& received);
  void _Finish(KXInteger index, KXUIHDRImage const& tile);
  bool _AllDone() const;
  /// Keeps the first worker failure's error list for Render.
  void _WorkerFailed();

  KXVector2 _imageSize;
  Dispatching _dispatching = Local;
  R<KXObject> _listenerObject;
  Listener _listenerMethod = nullptr;
  KXString _groupId;
  int _serviceThreads = 0;
  float _softShadow = 0.2f;
  int _antialiasing = 2;
  KX3DRayRender::RadiosityMode _radiosity = KX3DRayRender::RadiosityNormal;
  KX3DRayRender::ProjectionMode _projection = KX3DRayRender::Conic;
  KX3DRayRender::BackgroundMode _background = KX3DRayRender::BackgroundAmbient;
  KXString _serviceAddress;
  std::atomic<int> _interrupted{0};
  std::atomic<int> _userInterrupted{0};
  KX3DRayRender _tracer;
  R<KX3DScene> _scene;
  KXCryptoSHA256 _sceneHash;
  KXUIHDRImage* _image = nullptr;
  KXTList<Task> _tasks;
  int _workerFailures = 0;
  KXTList<KXError::Error> _workerErrors;
};
