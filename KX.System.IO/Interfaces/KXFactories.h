#pragma once
// The class-factory registries: process-wide tables from a class name to a
// function that constructs a new object of that class, for the extension
// points of the foundation (change-log items, system-report providers, script
// engines, stream factories, HTTP handlers, image filters, thumbnail accesses
// and factories, 3D document streamers, 3D groups and 3D painters). The
// classes live in the modules that own them; each registers its creation
// function from a static initialiser with one of the KXRegister... calls
// below, which executables keep because they link every module whole. A
// registry is put in order on its first use: the names it is known to hold
// come first, in their fixed order, then any other registered name in the
// order of registration. A creation function only constructs (it never fails
// otherwise) and the caller owns what it returns. No registry records an
// error for an unknown name.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXChangeLogItem;
class KXSystemReport;
class KXHttpHandler;
class KXUIImageFilter;
class KXUIThumbnailAccess;
class KXUIThumbnailFactory;
class KX3DDocStreamer;
class KX3DGroup;
class KX3DPainter;
class KXSpecification;

/// Makes the change-log item of a logged class; receives the class name.
typedef KXChangeLogItem* (*KXChangeLogItemCreate)(KXString const& className);
/// Makes a system-report provider.
typedef KXSystemReport* (*KXSystemReportCreate)();
/// Makes a script engine or a stream factory.
typedef KXObject* (*KXObjectCreate)();
/// Makes an HTTP handler.
typedef KXHttpHandler* (*KXHttpHandlerCreate)();
/// Makes an image filter, a thumbnail access or a thumbnail factory.
typedef KXUIImageFilter* (*KXUIImageFilterCreate)();
typedef KXUIThumbnailAccess* (*KXUIThumbnailAccessCreate)();
typedef KXUIThumbnailFactory* (*KXUIThumbnailFactoryCreate)();
/// Makes a 3D document streamer or a 3D group.
typedef KX3DDocStreamer* (*KX3DDocStreamerCreate)();
typedef KX3DGroup* (*KX3DGroupCreate)();
/// Makes a 3D painter.
typedef KX3DPainter* (*KX3DPainterCreate)();
/// Makes a data-model object (a specification) with its default constructor.
typedef KXSpecification* (*KXSpecificationCreate)();

/// Registers a creation function under a class name (a later registration of
/// the same name replaces the earlier). Meant for static initialisers:
/// `static int const registered = KXRegisterStreamFactory(u"Name", &Create);`.
/// Each returns 0.
int KXRegisterChangeLogItem(KXString const& name, KXChangeLogItemCreate create);
int KXRegisterSystemReport(KXString const& name, KXSystemReportCreate create);
int KXRegisterScriptEngine(KXString const& name, KXObjectCreate create);
int KXRegisterStreamFactory(KXString const& name, KXObjectCreate create);
int KXRegisterHttpHandler(KXString const& name, KXHttpHandlerCreate create);
int KXRegisterUIImageFilter(KXString const& name, KXUIImageFilterCreate create);
int KXRegisterUIThumbnailAccess(KXString const& name, KXUIThumbnailAccessCreate create);
int KXRegisterUIThumbnailFactory(KXString const& name, KXUIThumbnailFactoryCreate create);
int KXRegister3DDocStreamer(KXString const& name, KX3DDocStreamerCreate create);
int KXRegister3DGroup(KXString const& name, KX3DGroupCreate create);
int KXRegister3DPainter(KXString const& name, KX3DPainterCreate create);
int KXRegisterSpecification(KXString const& name, KXSpecificationCreate create);
int KXRegisterIOptions(KXString const& name, KXObjectCreate create);

/// The registry of change-log item classes, keyed by class name + "_CL".
KXTDictionary<KXString, KXChangeLogItemCreate>& GetFactoriesKXChangeLogItem();
/// The item of the class registered under name (a class name followed by
/// "_CL"), made with className; null when no such class is registered.
KXChangeLogItem* KXChangeLogItemFactory(KXString const& name, KXString const& className);

/// The registry of system-report providers: "KX3DSystemReport",
/// "KXSystemReportSysctl", "KXSystemReportCPUBench" first, in that order.
KXTDictionary<KXString, KXSystemReportCreate>& GetFactoriesKXSystemReport();
/// Appends the registered provider names in registry order. Returns 0.
int KXSystemReportFactoryEnum(KXTList<KXString>& names);
/// A new provider of that class, or null when the name is not registered.
KXSystemReport* KXSystemReportFactory(KXString const& name);

/// The registry of script engines ("KXScriptEngineJavascript" first).
KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXScriptEngine();
/// A new script engine of that class, or null when the name is not registered.
KXObject* KXScriptEngineFactory(KXString const& name);

/// The registry of stream factories: "KXStreamFactoryBasics", then
/// "KXStreamFactoryCM".
KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXStreamFactory();
/// Appends the registered stream-factory names in registry order. Returns 0.
int KXStreamFactoryFactoryEnum(KXTList<KXString>& names);
/// A new stream factory of that class, or null when the name is not registered.
KXObject* KXStreamFactoryFactory(KXString const& name);

/// The registry of HTTP handler classes (empty in this build).
KXTDictionary<KXString, KXHttpHandlerCreate>& GetFactoriesKXHttpHandler();
/// Appends the registered handler class names in registry order. Returns 0.
int KXHttpHandlerFactoryEnum(KXTList<KXString>& names);
/// A new handler of that class, or null when the name is not registered.
KXHttpHandler* KXHttpHandlerFactory(KXString const& name);

/// The registry of image filters: "KXUIImageFilterGray".
KXTDictionary<KXString, KXUIImageFilterCreate>& GetFactoriesKXUIImageFilter();
/// A new image filter of that class, or null when the name is not registered.
KXUIImageFilter* KXUIImageFilterFactory(KXString const& name);

/// The registry of thumbnail accesses: "KXUIThumbnailAccessBasics", then
/// "KXThumbnailAccessCM".
KXTDictionary<KXString, KXUIThumbnailAccessCreate>& GetFactoriesKXUIThumbnailAccess();
/// Appends the registered access names in registry order. Returns 0.
int KXUIThumbnailAccessFactoryEnum(KXTList<KXString>& names);
/// A new thumbnail access of that class, or null when the name is not registered.
KXUIThumbnailAccess* KXUIThumbnailAccessFactory(KXString const& name);

/// The registry of thumbnail factories: "KXUIThumbnail3D",
/// "KXUIThumbnailImages", "KXUIThumbnailXKX", "KXUIThumbnailXJE",
/// "KXUIThumbnailXJT", in that order.
KXTDictionary<KXString, KXUIThumbnailFactoryCreate>& GetFactoriesKXUIThumbnailFactory();
/// Appends the registered thumbnail-factory names in registry order. Returns 0.
int KXUIThumbnailFactoryFactoryEnum(KXTList<KXString>& names);
/// A new thumbnail factory of that class, or null when the name is not registered.
KXUIThumbnailFactory* KXUIThumbnailFactoryFactory(KXString const& name);

/// The registry of 3D document streamers, named "KX3DDocStreamer" followed by
/// the upper-case file extension they read and write: "KX3DDocStreamerPNG",
/// "KX3DDocStreamerJPG", "KX3DDocStreamerKXT", "KX3DDocStreamerPDF",
/// "KX3DDocStreamerXKX", "KX3DDocStreamerKX3", "KX3DDocStreamer3DS",
/// "KX3DDocStreamerDXF", "KX3DDocStreamerSVG", "KX3DDocStreamerSTL",
/// "KX3DDocStreamerWRL", "KX3DDocStreamerOBJ", "KX3DDocStreamerDAE",
/// "KX3DDocStreamerKMZ", "KX3DDocStreamerDEBUGKX3", "KX3DDocStreamerKXAPP"
/// first, in that order, as they are linked.
KXTDictionary<KXString, KX3DDocStreamerCreate>& GetFactoriesKX3DDocStreamer();
/// Appends the registered streamer names in registry order. Returns 0.
int KX3DDocStreamerFactoryEnum(KXTList<KXString>& names);
/// A new streamer of that class, or null when the name is not registered.
KX3DDocStreamer* KX3DDocStreamerFactory(KXString const& name);

/// The registry of the kinds of 3D group that the native 3D format stores as
/// XML: "KX3DTree", "KX3DGroupLoader", "KX3DLightSourceRectangle",
/// "KX3DMeshElevation", "KX3DLightSourcePoint" first, in that order, as they
/// are linked.
KXTDictionary<KXString, KX3DGroupCreate>& GetFactoriesKX3DGroup();
/// A new group of that class, or null when the name is not registered.
KX3DGroup* KX3DGroupFactory(KXString const& name);

/// The registry of 3D painters: "KX3DPainterOGL", "KX3DPainterOGL_NS",
/// "KX3DPainterSoft" first, in that order, whatever the order of
/// registration; a name that is not registered is absent.
KXTDictionary<KXString, KX3DPainterCreate>& GetFactoriesKX3DPainter();
/// Appends the registered painter names in registry order. Returns 0.
int KX3DPainterFactoryEnum(KXTList<KXString>& names);
/// A new painter of that class (the caller's), or null when the name is not
/// registered.
KX3DPainter* KX3DPainterFactory(KXString const& name);

/// The registry of data-model classes, by full class name ("KXLevel").
KXTDictionary<KXString, KXSpecificationCreate>& GetFactoriesKXSpecification();
/// A new object of the data-model class registered under that name; null
/// when the name is empty or not registered.
KXSpecification* KXSpecificationFactory(KXString const& name);

/// The registry of options providers.
KXTDictionary<KXString, KXObjectCreate>& GetFactoriesKXIOptions();
/// A new options provider of that class, or null when the name is not
/// registered.
KXObject* KXIOptionsFactory(KXString const& name);
