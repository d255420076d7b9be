#pragma once
// KX3DGroupLoader: a group whose content is another 3D document, addressed
// by URL (a catalogue model placed in a design). The document is opened
// through the shared document table (KX3DDoc::OpenDocument), so every loader
// of one URL shows the same content graph, read once; the loader holds one
// link on it while it shows it. The loader knows its content's box before
// the content is there, from the box cache of the content repository (the
// derived datum "KX3_BB" of the document), so its bounding sphere is right
// from the start.
//
// A URL with parameters after its last "?" ("chair.kx3?Seat=Oak") names a
// configured variant of a native-format file: the file is read once per full
// URL, and each name=value pair gives the file's material called name the
// look of the stored variant called value.
//
// Loading runs at once when the URL is set (_Mode 0, what the system runs),
// or, with another _Mode, when drawing first fills the loader: then it runs
// on one queue of three worker threads ("GroupLoader", newest task first)
// shared by every loader, while the loader shows a translucent box with a
// progress bar rising in it. Announcements made on a worker are posted to
// the main loop, whose listeners (views) expect them there.

#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KXBox.h"
#include "KXEventSource.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KX3DDoc;
class KX3DGeometry;
class KX3DShadow;
class KXThreadQueue;

class KX3DGroupLoader : public KX3DGroup {
  KX_DECLARE_TYPE()

 public:
  enum State : KXInteger {
    Idle = 0,     // nothing loaded or requested
    Loading = 1,  // a load was started and has not succeeded
    Loaded = 2,   // the content is attached
  };

  /// One configured variant, shared by the loaders of its full URL.
  struct Configuration {
    /// Root of the variant's content graph; null when not loaded.
    R<KX3DObject> object;
    /// Loaders that show it.
    int users = 0;
    /// Every object created when the variant's file was read; deleted when
    /// the last user lets go.
    KXTList<R<KXObject>> objects;
  };

  /// An idle loader with no URL (what the group factory makes).
  KX3DGroupLoader();
  /// Stores the URL and initialises the loader (which loads it at once in
  /// the immediate mode).
  explicit KX3DGroupLoader(KXString const& url);
  /// Detaches the loader from its content (Unlink).
  ~KX3DGroupLoader() override;

  /// A new loader for the URL.
  static R<KX3DObject> Get(KXString const& url);

  KXString const& GetURL() const { return _url; }
  R<KX3DDoc> GetDoc() const { return _doc; }
  int GetState() const { return _state; }
  /// Non-zero while the children are the loader's own box representation.
  int OwnsChildren() const { return _ownsChildren; }
  /// Unlinks the loader and initialises it with the new URL; an equal URL
  /// changes nothing. 0.
  int SetURL(KXString const& url);

  /// Fills every group below the object, and the groups of content loaded
  /// on the way, before returning. 0.
  static int ForceLoad(R<KX3DObject> const& object);
  /// Waits until the shared queue has no pending or running load. 0.
  static int WaitAllIO();
  /// The box of the content at url, from the cache or the repository's
  /// "KX3_BB" datum (six little-endian floats): 0 with box set, or 1 with
  /// box empty when neither knows it or the datum is short or holds a NaN
  /// ("GetCacheBB.BadBox"). Failed look-ups are not remembered.
  [[nodiscard]] static int GetCacheBB(KXString const& url, KXBox& box);
  /// Replaces the children by the box representation: the translucent box
  /// and the progress bar at 0. 0.
  int CreateBoxRep();
  /// Sets the geometry's mesh to the 24-vertex, 36-index mesh of the box.
  /// 0, or 1 when the geometry refuses the mesh.
  [[nodiscard]] static int CreateBoxRep(KXBox const& box, KX3DGeometry& geometry);
  /// Raises the progress bar to the fraction of the box's inner height and
  /// announces the box material's change.
  void SetProgress(KXFloat progress);
  /// Follows a content document that replaced its scene's root.
  void OnModifiedScene(R<KXObject> const& source, KXEvent const& event, R<KXObject> const& argument);
  /// Opens the URL's document and attaches its scene's root (and its
  /// shadow): 0, or 1 with what the open or the shadow recorded (the loader
  /// then stays Loading).
  [[nodiscard]] int Load();
  /// The entry of a queued load: Load on a worker thread.
  void OnLoad(R<KXObject> const& argument);
  /// The initialisation after the URL was set.
  void Init();
  /// Detaches the loader from its content and clears its URL. 0.
  int Unlink();

  /// Gives each material of named that the parameters name ("name=value"
  /// pairs joined by "&") the look of the library's material called value.
  /// Pairs without exactly one "=", and names or values not found, are
  /// ignored. 0.
  static int ApplyVariants(KXString const& parameters, KXTDictionary<KXString, R<KX3DMaterial>> const& named,
                           KXTDictionary<KXString, R<KX3DMaterial>> const& library);

  /// Copies the box of the content: 0.
  [[nodiscard]] int GetBox(KXBox& box) override;
  /// Starts a background load of an idle loader: 0, or what queueing gave.
  [[nodiscard]] int Fill() override;
  /// Fill, then waits until the queue is idle unless the loader is loaded.
  [[nodiscard]] int FillSynchro() override;
  /// Writes the "GroupLoader" element: "URL" and the box's six coordinates
  /// ("min._x" ... "max._z") in their shortest exact text. 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// Reads that element (a missing coordinate reads 0) and initialises the
  /// loader. 0, or 1 with "Unstream.URLNotAllowed" (URL, document) when a
  /// document read from the repository or the web names anything but a
  /// repository, relative or resource address: the loader then stays idle
  /// with the saved box.
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  /// 1: the native format stores a loader as its element.
  int XMLStreaming() override;

  /// The loading mode: 0 (what the system runs) loads when the URL is set;
  /// any other value leaves a loader whose box is cached and whose document
  /// is not open idle until drawing fills it.
  static int _Mode;
  /// The shared load queue, made by the first background load.
  static R<KXThreadQueue> _threads;
  /// The configured variants by full URL.
  static KXTDictionary<KXString, Configuration>& _GetConfigurations();
  /// The boxes found so far, by URL.
  static KXTDictionary<KXString, KXBox>& _GetBoxCache();

  /// Bounding box of the content in the loader's frame.
  KXBox box;
  /// Material of the box representation.
  KX3DMaterial boxMaterial;

 private:
  /// Attaches the configured variant of the URL (read once per full URL).
  void InitConfigured(KXInteger question);
  /// Deletes the children's objects when they are the loader's own.
  void DropChildren();

  KXInteger _state = Idle;
  int _ownsChildren = 0;
  KXString _url;
  R<KX3DDoc> _doc;
  R<KX3DShadow> _shadow;
  KXEventSource::CallbackID _sceneCallback = 0;
};
