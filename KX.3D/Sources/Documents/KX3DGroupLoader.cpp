#include "KX3DGroupLoader.h"

#include <cmath>

#include "KX3DDoc.h"
#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DQueries.h"
#include "KX3DScene.h"
#include "KX3DShadow.h"
#include "KX3Format.h"
#include "KXCMDerivedData.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXStreamCallback.h"
#include "KXTHashtable.h"
#include "KXThreadQueue.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DGroupLoader, KX3DGroup)

int KX3DGroupLoader::_Mode = 0;
R<KXThreadQueue> KX3DGroupLoader::_threads;

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DGroupLoader";

/// Set while a worker of the shared queue runs a load: what the load
/// announces then is posted to the main loop instead of sent.
thread_local bool tOnWorker = false;

/// The configured URLs whose file the calling thread is reading.
thread_local KXTHashtable<KXString>* tReadingVariants = nullptr;

/// Sends a scene notification at once, or posts it from a worker.
template <class T>
void Announce(void (*notify)(R<T> const&), R<T> const& argument) {
  if (!tOnWorker) {
    notify(argument);
    return;
  }
  int found;
  R<KXEventSource>* source = KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(notify), found);
  if (found && source->Get()) (*source)->PostEvent(KX3DEvents::Modified, R<KXObject>(argument.Get()), 0);
}

/// The progress of a load, forwarded to its loader while the loader lives.
class LoadProgress : public KXStreamCallback {
 public:
  explicit LoadProgress(KX3DGroupLoader* loader) : _loader(loader) {}
  void OnProgress(unsigned done, unsigned total) override {
    if (total && _loader) _loader->SetProgress(static_cast<KXFloat>(done) / static_cast<KXFloat>(total));
  }

 private:
  R<KX3DGroupLoader> _loader;
};

/// Whether a document stored at its address may name url: one from the
/// content repository or the web may name only repository, relative and
/// resource addresses; a document the user opened locally may name files.
// A loader read from a model file may name only repository addresses,
// built-in resources and addresses relative to the model: a model is
// outside input wherever it was found, and must not reach the machine's
// files or the network.
bool IsURLAllowed(KXString const& url) {
  if (url.BeginWith(KXString(u"kxcm://")) || url.BeginWith(KXString(u"#"))) return true;
  // Relative: no scheme, and not rooted at a path separator or a home folder.
  if (url.Find(KXString(u":")) >= 0) return false;
  return !url.IsEmpty() && !url.BeginWith(KXString(u"/")) && !url.BeginWith(KXString(u"\\")) &&
         !url.BeginWith(KXString(u"~"));
}

KXFloat Attribute(KXXmlDom const& element, char16_t const* name) { return element.GetAttribute(name).ToFloat(); }

}  // namespace

KX3DGroupLoader::KX3DGroupLoader() = default;

KX3DGroupLoader::KX3DGroupLoader(KXString const& url) : _url(url) { Init(); }

KX3DGroupLoader::~KX3DGroupLoader() { (void)Unlink(); }

R<KX3DObject> KX3DGroupLoader::Get(KXString const& url) { return R<KX3DObject>(new KX3DGroupLoader(url)); }

KXTDictionary<KXString, KX3DGroupLoader::Configuration>& KX3DGroupLoader::_GetConfigurations() {
  static auto* configurations = new KXTDictionary<KXString, Configuration>;
  return *configurations;
}

KXTDictionary<KXString, KXBox>& KX3DGroupLoader::_GetBoxCache() {
  static auto* cache = new KXTDictionary<KXString, KXBox>;
  return *cache;
}

int KX3DGroupLoader::SetURL(KXString const& url) {
  if (url == _url) return 0;
  (void)Unlink();
  _url = url;
  Init();
  return 0;
}

void KX3DGroupLoader::Init() {
  KXInteger const question = _url.ReverseFind(u'?');
  if (question > 0) {
    InitConfigured(question);
  } else {
    bool const open = KX3DDoc::GetDocument(_url) != nullptr;
    bool const cached = !open && GetCacheBB(_url, box) == 0;
    if (cached) {
      // Background loading leaves the loader to the first drawing unless
      // the document was opened meanwhile.
      if (_Mode == 0 || KX3DDoc::GetDocument(_url)) (void)Load();  // a failure leaves the loader Loading
    } else {
      bool const found = GetCacheBB(_url, box) == 0;
      R<KX3DGroupLoader> const self(this);
      int const failed = Load();
      if (!self) return;  // deleted while its document opened
      if (!failed && !found && children.count) {
        KX3DQueries::ComputeBox(children[0].object, KXTransform3(), box);
      }
    }
  }
  sphere = box.GetBS();
}

void KX3DGroupLoader::InitConfigured(KXInteger question) {
  KXString const base = _url.SubKXString(0, question);
  KXString const parameters = _url.SubKXString(question + 1);
  int found;
  Configuration* configuration = _GetConfigurations().GetCreate(_url, found);
  if (configuration->users == 0 || !configuration->object) {
    // What a former read left (a failed one, or one whose users all went).
    for (R<KXObject> const& object : configuration->objects) delete object.Get();
    configuration->objects.RemoveAll();
    configuration->object = nullptr;

    KXTList<R<KXObject>> created;
    R<KX3DObject> content;
    KXTDictionary<KXString, R<KX3DMaterial>> named, library;
    if (!tReadingVariants) tReadingVariants = new KXTHashtable<KXString>;
    if (tReadingVariants->Contains(_url)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Init.Recursive") << _url;
    } else {
      tReadingVariants->Insert(_url);
      R<KXStream> stream;
      if (KXStreamAccess::GetStream(base, stream, R<KXStreamCallback>()) == 0) {
        KXObjectDeleteHandler<KXStream> ownStream(stream.Get());
        KX3Format format;
        format.address = base;
        R<KXObject> root;
        if (format.UnstreamAll(*stream, root, &named, &library, &created) == 0 && root) {
          if (root->GetType().Is(KX3DScene::GetClassType()))
            content = static_cast<KX3DScene*>(root.Get())->GetObject();
          else if (root->GetType().Is(KX3DGroup::GetClassType()))
            content = static_cast<KX3DGroup*>(root.Get());
        }
      }
      tReadingVariants->Remove(_url);
    }
    if (content && content->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(content.Get())->ComputeBS();
    if (content) (void)ApplyVariants(parameters, named, library);
    // Reading may have made loaders of other variants: look the entry up again.
    configuration = _GetConfigurations().GetCreate(_url, found);
    configuration->objects.Add(created);
    configuration->object = content;
  }
  ++configuration->users;
  children.Add(KX3DReference(configuration->object));
  _state = Loaded;
  KX3DQueries::ComputeBox(children[0].object, KXTransform3(), box);
  ComputeBS();
}

int KX3DGroupLoader::ApplyVariants(KXString const& parameters, KXTDictionary<KXString, R<KX3DMaterial>> const& named,
                                   KXTDictionary<KXString, R<KX3DMaterial>> const& library) {
  KXTList<KXString> pairs;
  parameters.Split(pairs, u'&');
  for (KXString const& pair : pairs) {
    KXTList<KXString> parts;
    pair.Split(parts, u'=');
    if (parts.count != 2) continue;
    int foundName, foundValue;
    R<KX3DMaterial> const* target = named.Get(parts[0], foundName);
    R<KX3DMaterial> const* look = library.Get(parts[1], foundValue);
    if (foundName && foundValue && target->Get() && look->Get()) (*look)->Copy(*target);
  }
  return 0;
}

int KX3DGroupLoader::Load() {
  R<KX3DGroupLoader> const self(this);
  _state = Loading;
  KXObjectDeleteHandler<LoadProgress> progress(new LoadProgress(this));
  R<KX3DDoc> document;
  KXString const url = _url;
  if (KX3DDoc::OpenDocument(url, document, R<KXStreamCallback>(progress.Get()))) return 1;
  if (!self) {
    // The loader went while its document opened: the link is no one's.
    document->UnlinkDoc();
    return 0;
  }
  _doc = document;

  DropChildren();
  children.RemoveAll();
  R<KX3DScene> const scene = _doc->Get3DScene();
  R<KX3DObject> const root = scene ? scene->GetObject() : R<KX3DObject>();
  if (root && root->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(root.Get())->ComputeBS();
  children.Add(KX3DReference(root));
  // A model without a shadow file (or with an unreadable one) shows without
  // its shadow; the thread's error list stays as the load left it.
  R<KX3DShadow> shadow;
  KXTList<KXError::Error> const errors = KXError::GetLastError()._errors;
  // Versions 0 and 1 of the file take their place from the box, which a
  // model not seen before has only from its content.
  KXBox placed = box;
  if (placed.IsEmpty() && root) KX3DQueries::ComputeBox(root, KXTransform3(), placed);
  if (KX3DShadow::Create(url, placed, shadow)) KXError::GetLastError()._errors = errors;
  if (shadow) {
    _shadow = shadow;
    children.Add(KX3DReference(R<KX3DObject>(shadow.Get())));
  }
  if (!_sceneCallback)
    _sceneCallback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedScene),
                                             KXEventSource::Fn(&KX3DGroupLoader::OnModifiedScene));
  _state = Loaded;
  Announce(&KX3DEvents::LoadedGroup, self);
  return 0;
}

void KX3DGroupLoader::OnLoad(R<KXObject> const&) {
  tOnWorker = true;
  (void)Load();  // a failure leaves the loader Loading, showing its box
  tOnWorker = false;
}

int KX3DGroupLoader::Fill() {
  if (_state != Idle || _url.IsEmpty()) return 0;
  if (!_threads) {
    auto* queue = new KXThreadQueue(KXString(u"GroupLoader"), 1);
    if (queue->Start(3)) {
      delete queue;
      return 1;
    }
    _threads = queue;
  }
  (void)CreateBoxRep();
  _state = Loading;
  return _threads->AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DGroupLoader::OnLoad), R<KXObject>());
}

int KX3DGroupLoader::FillSynchro() {
  if (Fill()) return 1;
  if (_state != Loaded && _threads) (void)_threads->Wait();
  return 0;
}

int KX3DGroupLoader::ForceLoad(R<KX3DObject> const& object) {
  if (!object || !object->GetType().Is(KX3DGroup::GetClassType())) return 0;
  auto* group = static_cast<KX3DGroup*>(object.Get());
  (void)group->FillSynchro();  // a failed load leaves its box in place
  KXTList<KX3DReference> const children = group->children;
  for (KX3DReference const& child : children) (void)ForceLoad(child.object);
  return 0;
}

int KX3DGroupLoader::WaitAllIO() {
  if (_threads) (void)_threads->Wait();
  return 0;
}

int KX3DGroupLoader::GetCacheBB(KXString const& url, KXBox& box) {
  int found;
  if (KXBox const* cached = _GetBoxCache().Get(url, found); found) {
    box = *cached;
    return 0;
  }
  box = KXBox();
  R<KXStream> stream;
  if (KXCMDerivedData::Get()->GetStream(url, KXString(u"KX3_BB"), stream)) return 1;
  KXObjectDeleteHandler<KXStream> own(stream.Get());
  KXFloat f[6];
  for (KXFloat& value : f)
    if (stream->ReadFloat(value)) return 1;
  for (KXFloat value : f) {
    if (std::isnan(value)) {
      KXError::SetNonSystemError(kSource, __LINE__, "GetCacheBB.BadBox") << url;
      return 1;
    }
  }
  box = KXBox(KXPoint3(f[0], f[1], f[2]), KXPoint3(f[3], f[4], f[5]));
  _GetBoxCache().Set(url, box);
  return 0;
}

int KX3DGroupLoader::CreateBoxRep() {
  boxMaterial.saturation = 0;
  boxMaterial.diffusion = 1;
  boxMaterial.opacity = 0.25f;
  DropChildren();
  children.RemoveAll();
  auto* outline = new KX3DGeometry;
  outline->material = &boxMaterial;
  auto* bar = new KX3DGeometry;
  bar->material = &boxMaterial;
  // A degenerate box makes an empty mesh: the representation then shows nothing.
  (void)CreateBoxRep(box, *outline);
  (void)CreateBoxRep(KXBox(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1)), *bar);
  children.Add(KX3DReference(R<KX3DObject>(outline)));
  children.Add(KX3DReference(R<KX3DObject>(bar)));
  _ownsChildren = 1;
  SetProgress(0);
  return 0;
}

int KX3DGroupLoader::CreateBoxRep(KXBox const& box, KX3DGeometry& geometry) {
  KXFloat const x[2] = {box.min.x, box.max.x}, y[2] = {box.min.y, box.max.y}, z[2] = {box.min.z, box.max.z};
  // Per face: its normal and its four corners as (x, y, z) index triples.
  struct Face {
    KXVector3 normal;
    int corners[4][3];
    int triangles[6];
  } static const faces[6] = {
      {{0, 0, -1}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 2, 1, 0, 3, 2}},
      {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {0, 1, 2, 0, 2, 3}},
      {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3}},
      {{0, 1, 0}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {0, 2, 1, 0, 3, 2}},
      {{-1, 0, 0}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {0, 2, 1, 0, 3, 2}},
      {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {0, 1, 2, 0, 2, 3}},
  };
  KXObjectDeleteHandler<KX3DGeometryVisu> mesh(new KX3DGeometryVisu);
  for (int f = 0; f < 6; ++f) {
    for (auto const& c : faces[f].corners)
      mesh->vertices.Add(KX3DGeometryVisu::Vertex{KXPoint3(x[c[0]], y[c[1]], z[c[2]]), faces[f].normal});
    for (int t : faces[f].triangles) mesh->indices.Add(4 * f + t);
  }
  mesh->triangleCount = 12;
  return geometry.Set(*mesh);
}

void KX3DGroupLoader::SetProgress(KXFloat progress) {
  if (children.count == 2) {
    KXFloat const dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    KXFloat const a = 0.1f * std::fmin(dx, std::fmin(dy, dz));
    KXTransform3 scaling, translation;
    KXTransform3::GetScaling(KXVector3(dx - 2 * a, dy - 2 * a, (dz - 2 * a) * progress), scaling);
    KXTransform3::GetTranslation(KXVector3(box.min.x + a, box.min.y + a, box.min.z + a), translation);
    children[1].SetTransfo(scaling * translation);
  }
  Announce(&KX3DEvents::ModifiedMaterial, R<KX3DMaterial>(&boxMaterial));
}

void KX3DGroupLoader::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
  if (_state != Loaded || children.count != 1 || !_doc) return;
  R<KX3DScene> const scene = _doc->Get3DScene();
  R<KX3DObject> const root = scene ? scene->GetObject() : R<KX3DObject>();
  if (children[0].object.Get() == root.Get()) return;
  children[0].object = root;
  ComputeBS();
  KX3DEvents::ModifiedAssembly(R<KX3DGroup>(this));
}

int KX3DGroupLoader::Unlink() {
  _state = Idle;
  if (_sceneCallback) {
    int found;
    R<KXEventSource>* source =
        KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedScene), found);
    if (found && source->Get()) (*source)->RemoveCallback(_sceneCallback);
    _sceneCallback = 0;
  }
  if (KX3DDoc* document = _doc.Get()) {
    _doc = nullptr;
    document->UnlinkDoc();
  }
  DropChildren();
  // The content belongs to its document or configuration: only the
  // references go, so a new URL does not show the former content too.
  children.RemoveAll();
  delete _shadow.Get();
  int found;
  if (Configuration* configuration = _GetConfigurations().Get(_url, found); found && configuration->users > 0) {
    if (--configuration->users == 0) {
      for (R<KXObject> const& object : configuration->objects) delete object.Get();
      configuration->objects.RemoveAll();
      configuration->object = nullptr;
    }
  }
  _url = KXString();
  return 0;
}

void KX3DGroupLoader::DropChildren() {
  if (!_ownsChildren) return;
  for (KX3DReference const& child : children) delete child.object.Get();
  _ownsChildren = 0;
}

int KX3DGroupLoader::GetBox(KXBox& out) {
  out = box;
  return 0;
}

int KX3DGroupLoader::Stream(KXXmlDom& element) {
  element.name = KXString(u"GroupLoader");
  element.attributes.Set(KXString(u"URL"), _url);
  element.attributes.Set(KXString(u"min._x"), KXString::FormatShortest(box.min.x));
  element.attributes.Set(KXString(u"min._y"), KXString::FormatShortest(box.min.y));
  element.attributes.Set(KXString(u"min._z"), KXString::FormatShortest(box.min.z));
  element.attributes.Set(KXString(u"max._x"), KXString::FormatShortest(box.max.x));
  element.attributes.Set(KXString(u"max._y"), KXString::FormatShortest(box.max.y));
  element.attributes.Set(KXString(u"max._z"), KXString::FormatShortest(box.max.z));
  return 0;
}

int KX3DGroupLoader::Unstream(KX3Format& format, KXXmlDom const& element) {
  KXString const url = element.GetAttribute(KXString(u"URL"));
  box = KXBox(KXPoint3(Attribute(element, u"min._x"), Attribute(element, u"min._y"), Attribute(element, u"min._z")),
              KXPoint3(Attribute(element, u"max._x"), Attribute(element, u"max._y"), Attribute(element, u"max._z")));
  (void)Unlink();
  if (!IsURLAllowed(url)) {
    sphere = box.GetBS();
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.URLNotAllowed") << url << format.address;
    return 1;
  }
  _url = url;
  Init();
  return 0;
}

int KX3DGroupLoader::XMLStreaming() { return 1; }
