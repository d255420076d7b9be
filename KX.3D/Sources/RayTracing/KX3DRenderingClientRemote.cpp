// The render service side of a rendering job: the five requests and the
// "RenderRemote" worker that hands tiles to the service and collects them.

#include <algorithm>

#include "KX3DRenderServiceAnswer.h"
#include "KX3DRenderingClient.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamHttp.h"
#include "KXThread.h"
#include "KXUIHDRImage.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRenderingClientRemote";

KXString Number(int value) { return KXString::Format(value); }
KXString Number(float value) { return KXString::Format(value); }

char16_t const* RadiosityName(KX3DRayRender::RadiosityMode mode) {
  return mode == KX3DRayRender::RadiosityNormal ? u"Normal" : mode == KX3DRayRender::RadiosityPartial ? u"Partial"
                                                                                                      : u"None";
}

}  // namespace

void KX3DRenderingClient::BuildTask(Task const& task, KXXmlDom& element) const {
  element = KXXmlDom();
  element.name = KXString(u"Task");
  auto set = [&](char16_t const* name, KXString const& value) { element.attributes.Set(KXString(name), value); };
  set(u"TaskGroup", _groupId);
  set(u"SceneSHA", _sceneHash.ToString());
  set(u"X", Number(task.left));
  set(u"Y", Number(task.top));
  set(u"W", Number(task.width));
  set(u"H", Number(task.height));
  set(u"GW", Number(int(_imageSize.x)));
  set(u"GH", Number(int(_imageSize.y)));
  set(u"Radiosity", KXString(RadiosityName(_radiosity)));
  set(u"Projection", KXString(_projection == KX3DRayRender::Conic ? u"Conic" : u"Spheric"));
  set(u"Background", KXString(_background == KX3DRayRender::BackgroundAmbient ? u"Ambient" : u"Transparent"));
  set(u"AA", Number(_antialiasing));
  set(u"SoftShadow", Number(_softShadow));
  for (KXPlane const& plane : _tracer.clippingPlanes) {
    KXXmlDom clipping;
    clipping.name = KXString(u"Clipping");
    clipping.attributes.Set(KXString(u"a"), Number(plane.a));
    clipping.attributes.Set(KXString(u"b"), Number(plane.b));
    clipping.attributes.Set(KXString(u"c"), Number(plane.c));
    clipping.attributes.Set(KXString(u"d"), Number(plane.d));
    element.children.Add(clipping);
  }
  KXXmlDom viewpoint;
  viewpoint.name = KXString(u"Viewpoint");
  if (_scene) {
    KX3DViewpoint const& v = _scene->viewpoint;
    float const values[10] = {v.eye.x, v.eye.y, v.eye.z, v.sight.x, v.sight.y, v.sight.z, v.up.x, v.up.y, v.up.z, v.fov};
    char16_t const* names[10] = {u"EyeX", u"EyeY", u"EyeZ", u"SightX", u"SightY", u"SightZ", u"UpX", u"UpY", u"UpZ",
                                 u"FOV"};
    for (int i = 0; i < 10; ++i) viewpoint.attributes.Set(KXString(names[i]), Number(values[i]));
  }
  element.children.Add(viewpoint);
  KXXmlDom location;
  location.name = KXString(u"Location");
  element.children.Add(location);
}

int KX3DRenderingClient::_CreateGroup() {
  KXXmlDom request, answer;
  request.name = KXString(u"CreateGroup");
  request.attributes.Set(KXString(u"SceneSHA"), _sceneHash.ToString());
  if (KXHttpClient::XMLRequest(_serviceAddress + u"/CreateGroup", request, answer)) return 1;
  return KX3DRenderServiceAnswer::ReadGroup(answer, _groupId, _serviceThreads);
}

int KX3DRenderingClient::_CancelGroup() {
  KXXmlDom request, answer;
  request.name = KXString(u"CancelGroup");
  request.attributes.Set(KXString(u"ID"), _groupId);
  return KXHttpClient::XMLRequest(_serviceAddress + u"/CancelGroup", request, answer);
}

int KX3DRenderingClient::_PutScene() {
  KXStreamBufferMemory scene, compressed, ignored;
  if (WriteScene(false, scene) || scene.CompressTo(compressed, KXStream::CompressionDefault) ||
      compressed.SetPos64(0))
    return 1;
  return KXHttpClient::PostURL(_serviceAddress + u"/PutScene/" + _sceneHash.ToString(), compressed, ignored);
}

int KX3DRenderingClient::_PutTask(KXXmlDom const& task, KXKey& key, int& threads) {
  KXString const address = _serviceAddress + u"/PutTask";
  KXXmlDom answer;
  int unknownScene = 0;
  if (KXHttpClient::XMLRequest(address, task, answer) ||
      KX3DRenderServiceAnswer::ReadTask(answer, unknownScene, key, threads))
    return 1;
  if (!unknownScene) return 0;
  // The service does not hold the scene yet: upload it and ask again; a
  // second "UnknownScene" is a wrong answer.
  if (_PutScene()) return 1;
  answer = KXXmlDom();
  if (KXHttpClient::XMLRequest(address, task, answer) ||
      KX3DRenderServiceAnswer::ReadTask(answer, unknownScene, key, threads))
    return 1;
  if (unknownScene) {
    KXError::SetNonSystemError(kSource, __LINE__, "RemoteNodeThread.BadResponse") << answer.name;
    return 1;
  }
  return 0;
}

int KX3DRenderingClient::_Collect(KXTDictionary<KXKey, KXInteger>& inFlight, uint32_t& received) {
  received = 0;
  KXStreamHttp http;
  if (http.OpenURL(_serviceAddress + u"/GetImage/" + _groupId)) return 1;
  uint32_t count = 0;
  if (KX3DRenderServiceAnswer::ReadCount(http, uint32_t(_tasks.count), count)) return 1;
  int const layers = int(_image->GetLayerCount());
  for (uint32_t i = 0; i < count; ++i) {
    KXKey key;
    KXStreamBufferMemory bytes;
    // The exchange runs without the section; the tables are read with it.
    if (KX3DRenderServiceAnswer::ReadEntry(http, key, bytes)) return 1;
    int found = 0;
    KXInteger const* index = inFlight.Get(key, found);
    if (!found || *index < 0 || *index >= _tasks.count) continue;  // unknown: dropped
    KXInteger const at = *index;
    inFlight.Remove(key);
    Task const& task = _tasks[at];
    // A tile a local worker finished meanwhile is dropped; one it is still
    // rendering takes the service's pixels now and its own when done.
    if (task.state != 1) continue;
    KXUIHDRImage tile;
    if (KX3DRenderServiceAnswer::LoadTile(bytes, task.width, task.height, layers, tile)) return 1;
    _Finish(at, tile);
    ++received;
  }
  return 0;
}

int KX3DRenderingClient::RemoteNode() {
  int limit = std::max(1, _serviceThreads);
  unsigned delay = kFirstPoll;
  KXTDictionary<KXKey, KXInteger> inFlight;
  for (;;) {
    if (_interrupted.load()) break;
    bool waiting = false, outstanding = false;
    for (Task const& task : _tasks) {
      waiting = waiting || task.state == 0;
      outstanding = outstanding || (task.state == 1 && task.remote == 1);
    }
    if (!waiting && !outstanding) break;

    while (inFlight.GetCount() < limit) {
      KXInteger index = -1;
      for (KXInteger i = 0; i < _tasks.count && index < 0; ++i)
        if (_tasks[i].state == 0) index = i;
      if (index < 0) break;
      _tasks[index].state = 1;
      _tasks[index].remote = 1;
      KXXmlDom element;
      BuildTask(_tasks[index], element);
      KXKey key;
      int threads = -1;
      if (_PutTask(element, key, threads)) return 1;
      inFlight.Set(key, index);
      if (threads > 0) limit = 2 * threads + 4;
    }

    uint32_t received = 0;
    if (_Collect(inFlight, received)) return 1;
    if (received == 0) {
      KXThread::Sleep(delay);
      delay = std::min(2 * delay, kLastPoll);
    } else {
      delay = kFirstPoll;
    }
  }
  if (_AllDone()) {
    // Local workers still on tiles the service delivered stop at once.
    _interrupted.store(1);
    _tracer.Interrupt();
  }
  return 0;
}
