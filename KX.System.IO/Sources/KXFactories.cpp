#include "KXFactories.h"

namespace {

// One registry: registrations are held back until the first use, which puts
// the known names first in their fixed order; later registrations are added
// at once. Registrations come from static initialisers and lookups from
// program code under the main-thread section, so there is no lock.
template <class Fn>
class Registry {
 public:
  explicit Registry(char16_t const* const* fixedOrder) : _fixedOrder(fixedOrder) {}

  void Register(KXString const& name, Fn create) {
    if (_ordered) {
      _table.Set(name, create);
      return;
    }
    for (Pending& p : _pending) {
      if (p.name == name) {
        p.create = create;
        return;
      }
    }
    _pending.Add(Pending{name, create});
  }

  KXTDictionary<KXString, Fn>& Get() {
    if (!_ordered) {
      _ordered = true;
      for (char16_t const* const* known = _fixedOrder; known && *known; ++known) {
        for (Pending const& p : _pending)
          if (p.name == *known) _table.Set(p.name, p.create);
      }
      for (Pending const& p : _pending)
        if (!_table.Contains(p.name)) _table.Set(p.name, p.create);
      _pending.RemoveAll();
    }
    return _table;
  }

  Fn Find(KXString const& name) { return Get().Get(name); }

  void Enum(KXTList<KXString>& names) {
    KXTDictionary<KXString, Fn>& table = Get();
    for (KXInteger i = 0; i < table.GetCount(); ++i) names.Add(table.KeyAt(i));
  }

 private:
  struct Pending {
    KXString name;
    Fn create;
  };
  char16_t const* const* _fixedOrder;
  bool _ordered = false;
  KXTList<Pending> _pending;
  KXTDictionary<KXString, Fn> _table;
};

char16_t const* const kSystemReportOrder[] = {u"KX3DSystemReport", u"KXSystemReportSysctl", u"KXSystemReportCPUBench",
                                              nullptr};
char16_t const* const kScriptEngineOrder[] = {u"KXScriptEngineJavascript", nullptr};
char16_t const* const kStreamFactoryOrder[] = {u"KXStreamFactoryBasics", u"KXStreamFactoryCM", nullptr};
char16_t const* const kImageFilterOrder[] = {u"KXUIImageFilterGray", nullptr};
char16_t const* const kThumbnailAccessOrder[] = {u"KXUIThumbnailAccessBasics", u"KXThumbnailAccessCM", nullptr};
char16_t const* const kThumbnailFactoryOrder[] = {u"KXUIThumbnail3D",  u"KXUIThumbnailImages", u"KXUIThumbnailXKX",
                                                  u"KXUIThumbnailXJE", u"KXUIThumbnailXJT",    nullptr};
char16_t const* const k3DDocStreamerOrder[] = {
    u"KX3DDocStreamerPNG", u"KX3DDocStreamerJPG", u"KX3DDocStreamerKXT", u"KX3DDocStreamerPDF",
    u"KX3DDocStreamerXKX", u"KX3DDocStreamerKX3", u"KX3DDocStreamer3DS", u"KX3DDocStreamerDXF",
    u"KX3DDocStreamerSVG", u"KX3DDocStreamerSTL", u"KX3DDocStreamerWRL", u"KX3DDocStreamerOBJ",
    u"KX3DDocStreamerDAE", u"KX3DDocStreamerKMZ", u"KX3DDocStreamerDEBUGKX3", u"KX3DDocStreamerKXAPP",
    nullptr};
char16_t const* const k3DGroupOrder[] = {u"KX3DTree", u"KX3DGroupLoader", u"KX3DLightSourceRectangle",
                                         u"KX3DMeshElevation", u"KX3DLightSourcePoint", nullptr};
char16_t const* const k3DPainterOrder[] = {u"KX3DPainterOGL", u"KX3DPainterOGL_NS", u"KX3DPainterSoft", nullptr};

// Function-local statics: registrations may run before this file's own
// static initialisers.
Registry<KXChangeLogItemCreate>& ChangeLogItems() {
  static auto* registry = new Registry<KXChangeLogItemCreate>(nullptr);
  return *registry;
}
Registry<KXSystemReportCreate>& SystemReports() {
  static auto* registry = new Registry<KXSystemReportCreate>(kSystemReportOrder);
  return *registry;
}
Registry<KXObjectCreate>& ScriptEngines() {
  static auto* registry = new Registry<KXObjectCreate>(kScriptEngineOrder);
  return *registry;
}
Registry<KXObjectCreate>& StreamFactories() {
  static auto* registry = new Registry<KXObjectCreate>(kStreamFactoryOrder);
  return *registry;
}
Registry<KXHttpHandlerCreate>& HttpHandlers() {
  static auto* registry = new Registry<KXHttpHandlerCreate>(nullptr);
  return *registry;
}

Registry<KXUIImageFilterCreate>& ImageFilters() {
  static auto* registry = new Registry<KXUIImageFilterCreate>(kImageFilterOrder);
  return *registry;
}
Registry<KXUIThumbnailAccessCreate>& ThumbnailAccesses() {
  static auto* registry = new Registry<KXUIThumbnailAccessCreate>(kThumbnailAccessOrder);
  return *registry;
}
Registry<KXUIThumbnailFactoryCreate>& ThumbnailFactories() {
  static auto* registry = new Registry<KXUIThumbnailFactoryCreate>(kThumbnailFactoryOrder);
  return *registry;
}
Registry<KX3DDocStreamerCreate>& DocStreamers() {
  static auto* registry = new Registry<KX3DDocStreamerCreate>(k3DDocStreamerOrder);
  return *registry;
}
Registry<KX3DGroupCreate>& Groups() {
  static auto* registry = new Registry<KX3DGroupCreate>(k3DGroupOrder);
  return *registry;
}
Registry<KX3DPainterCreate>& Painters() {
  static auto* registry = new Registry<KX3DPainterCreate>(k3DPainterOrder);
  return *registry;
}

Registry<KXSpecificationCreate>& Specifications() {
  static auto* registry = new Registry<KXSpecificationCreate>(nullptr);
  return *registry;
}

Registry<KXObjectCreate>& OptionsProviders() {
  static auto* registry = new Registry<KXObjectCreate>(nullptr);
  return *registry;
}

}  // namespace

int KXRegisterSpecification(KXString const& name, KXSpecificationCreate create) {
  Specifications().Register(name, create);
  return 0;
}

int KXRegisterIOptions(KXString const& name, KXObjectCreate create) {
  OptionsProviders().Register(name, create);
  return 0;
}

KXTDictionary<KXString, KXSpecificationCreate>& GetFactoriesKXSpecification() { return Specifications().Get(); }

KXSpecification* KXSpecificationFactory(KXString const& name) {
  if (name.IsEmpty()) return nullptr;
  KXSpecificationCreate create = Specifications().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXIOptions() { return OptionsProviders().Get(); }

KXObject* KXIOptionsFactory(KXString const& name) {
  KXObjectCreate create = OptionsProviders().Find(name);
  return create ? create() : nullptr;
}

int KXRegisterChangeLogItem(KXString const& name, KXChangeLogItemCreate create) {
  ChangeLogItems().Register(name, create);
  return 0;
}
int KXRegisterSystemReport(KXString const& name, KXSystemReportCreate create) {
  SystemReports().Register(name, create);
  return 0;
}
int KXRegisterScriptEngine(KXString const& name, KXObjectCreate create) {
  ScriptEngines().Register(name, create);
  return 0;
}
int KXRegisterStreamFactory(KXString const& name, KXObjectCreate create) {
  StreamFactories().Register(name, create);
  return 0;
}
int KXRegisterHttpHandler(KXString const& name, KXHttpHandlerCreate create) {
  HttpHandlers().Register(name, create);
  return 0;
}
int KXRegisterUIImageFilter(KXString const& name, KXUIImageFilterCreate create) {
  ImageFilters().Register(name, create);
  return 0;
}
int KXRegisterUIThumbnailAccess(KXString const& name, KXUIThumbnailAccessCreate create) {
  ThumbnailAccesses().Register(name, create);
  return 0;
}
int KXRegisterUIThumbnailFactory(KXString const& name, KXUIThumbnailFactoryCreate create) {
  ThumbnailFactories().Register(name, create);
  return 0;
}
int KXRegister3DDocStreamer(KXString const& name, KX3DDocStreamerCreate create) {
  DocStreamers().Register(name, create);
  return 0;
}
int KXRegister3DGroup(KXString const& name, KX3DGroupCreate create) {
  Groups().Register(name, create);
  return 0;
}
int KXRegister3DPainter(KXString const& name, KX3DPainterCreate create) {
  Painters().Register(name, create);
  return 0;
}

KXTDictionary<KXString, KXChangeLogItemCreate>& GetFactoriesKXChangeLogItem() { return ChangeLogItems().Get(); }

KXChangeLogItem* KXChangeLogItemFactory(KXString const& name, KXString const& className) {
  KXChangeLogItemCreate create = ChangeLogItems().Find(name);
  return create ? create(className) : nullptr;
}

KXTDictionary<KXString, KXSystemReportCreate>& GetFactoriesKXSystemReport() { return SystemReports().Get(); }

int KXSystemReportFactoryEnum(KXTList<KXString>& names) {
  SystemReports().Enum(names);
  return 0;
}

KXSystemReport* KXSystemReportFactory(KXString const& name) {
  KXSystemReportCreate create = SystemReports().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXScriptEngine() { return ScriptEngines().Get(); }

KXObject* KXScriptEngineFactory(KXString const& name) {
  KXObjectCreate create = ScriptEngines().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXStreamFactory() { return StreamFactories().Get(); }

int KXStreamFactoryFactoryEnum(KXTList<KXString>& names) {
  StreamFactories().Enum(names);
  return 0;
}

KXObject* KXStreamFactoryFactory(KXString const& name) {
  KXObjectCreate create = StreamFactories().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXHttpHandlerCreate>& GetFactoriesKXHttpHandler() { return HttpHandlers().Get(); }

int KXHttpHandlerFactoryEnum(KXTList<KXString>& names) {
  HttpHandlers().Enum(names);
  return 0;
}

KXHttpHandler* KXHttpHandlerFactory(KXString const& name) {
  KXHttpHandlerCreate create = HttpHandlers().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXUIImageFilterCreate>& GetFactoriesKXUIImageFilter() { return ImageFilters().Get(); }

KXUIImageFilter* KXUIImageFilterFactory(KXString const& name) {
  KXUIImageFilterCreate create = ImageFilters().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXUIThumbnailAccessCreate>& GetFactoriesKXUIThumbnailAccess() {
  return ThumbnailAccesses().Get();
}

int KXUIThumbnailAccessFactoryEnum(KXTList<KXString>& names) {
  ThumbnailAccesses().Enum(names);
  return 0;
}

KXUIThumbnailAccess* KXUIThumbnailAccessFactory(KXString const& name) {
  KXUIThumbnailAccessCreate create = ThumbnailAccesses().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KXUIThumbnailFactoryCreate>& GetFactoriesKXUIThumbnailFactory() {
  return ThumbnailFactories().Get();
}

int KXUIThumbnailFactoryFactoryEnum(KXTList<KXString>& names) {
  ThumbnailFactories().Enum(names);
  return 0;
}

KXUIThumbnailFactory* KXUIThumbnailFactoryFactory(KXString const& name) {
  KXUIThumbnailFactoryCreate create = ThumbnailFactories().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KX3DDocStreamerCreate>& GetFactoriesKX3DDocStreamer() { return DocStreamers().Get(); }

int KX3DDocStreamerFactoryEnum(KXTList<KXString>& names) {
  DocStreamers().Enum(names);
  return 0;
}

KX3DDocStreamer* KX3DDocStreamerFactory(KXString const& name) {
  KX3DDocStreamerCreate create = DocStreamers().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KX3DGroupCreate>& GetFactoriesKX3DGroup() { return Groups().Get(); }

KX3DGroup* KX3DGroupFactory(KXString const& name) {
  KX3DGroupCreate create = Groups().Find(name);
  return create ? create() : nullptr;
}

KXTDictionary<KXString, KX3DPainterCreate>& GetFactoriesKX3DPainter() { return Painters().Get(); }

int KX3DPainterFactoryEnum(KXTList<KXString>& names) {
  Painters().Enum(names);
  return 0;
}

KX3DPainter* KX3DPainterFactory(KXString const& name) {
  KX3DPainterCreate create = Painters().Find(name);
  return create ? create() : nullptr;
}
