#pragma once
// KXProcessConfig: where things are, for the whole process: the addresses of
// the maker's services (application server, update, provisioning, content
// delivery, rendering, error reports), the code and data workspaces of the
// content repository, and the configuration directory with its shared XML
// configuration files. Each address is worked out once (settings, then the
// bootstrap document, then the build's default) and kept for the run.
//
// A configuration file "<directory>/<name>.xml" is shared by every reader of
// the process: a Reader holds the file's lock from construction to
// destruction, so readers of one file follow one another, and the document
// is read again whenever the file changed on disk since it was last read
// (time to the nanosecond, size and identity, so that two edits within one
// second are both noticed).

#include <cstdint>

#include "KXCriticalSection.h"
#include "KXFilePath.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXXmlDom.h"

class KXProcessConfig {
 public:
  /// Sets or reads the configuration directory (empty: the executable's
  /// folder, chosen at first use). Both return 0.
  static int SetConfigurationDirectory(KXFilePath const& directory);
  static int GetConfigurationDirectory(KXFilePath& directory);

  /// The workspace of the running build (from the executable's manifest);
  /// empty when it has none.
  static KXString GetCodeWorkspace();
  /// The content repository's workspace: "/cm-ws VALUE" on the command line,
  /// the setting Dev/Tools "workspace", the "#Workspaces.xml" entry of the
  /// code workspace, the bootstrap's "workspace", the code workspace when it
  /// is a production, pre-production or release-fix one, else "AllModels".
  static KXString GetDataWorkspace();
  /// The application server's base address.
  static KXString GetServerURL();
  /// The addresses of the other services: the bootstrap entry of the
  /// service's name, else the build's default.
  static KXString GetUpdateURL();
  static KXString GetProvisionningURL();
  static KXString GetCDNURL();
  static KXString GetRayTracingServerURL();
  static KXString GetErrorServerURL();

  /// The text of the bootstrap document's first child of that name (waiting
  /// for the bootstrap); empty when there is none.
  static KXString GetBootstrapEntry(KXString const& name);

  /// One shared configuration file: its lock, its document and what the file
  /// was like when last read or written.
  class ConfigSlot : public KXObject {
   public:
    KXCriticalSection mutex;
    KXXmlDom document;
    struct Stamp {
      int64_t seconds = 0, nanoseconds = 0, changeSeconds = 0, changeNanoseconds = 0, size = -1;
      uint64_t inode = 0;
      bool operator==(Stamp const& o) const {
        return seconds == o.seconds && nanoseconds == o.nanoseconds && changeSeconds == o.changeSeconds &&
               changeNanoseconds == o.changeNanoseconds && size == o.size && inode == o.inode;
      }
    } stamp;
  };

  class Configuration {
   public:
    explicit Configuration(KXString const& name) : _name(name) {}
    /// The document of the configuration name: mode 0 locks the file's slot
    /// (waiting outside the main-thread section) and reads the file again
    /// when it changed; 2 releases the lock; 3 writes the document back
    /// (atomically, indented, with the XML declaration). Never fails: a
    /// missing or unreadable file leaves the document as it was.
    static KXXmlDom* GetConfiguration(KXString const& name, int mode);
    KXString const& GetName() const { return _name; }

   protected:
    KXString _name;
  };

  /// Holds a configuration locked for its life.
  class Reader : public Configuration {
   public:
    explicit Reader(KXString const& name);
    ~Reader();
    Reader(Reader const&) = delete;
    Reader& operator=(Reader const&) = delete;
    /// The shared document; valid while the reader lives.
    KXXmlDom& GetDocument() { return *_document; }
    /// Writes the document back to its file. Returns 0.
    int Write();

   private:
    KXXmlDom* _document;
  };

  /// The path of a configuration name's file.
  static KXFilePath GetConfigurationPath(KXString const& name);
  /// Forgets every computed address (for tests).
  static void _ForgetAddresses();
  /// Makes url the application server's address for the rest of the run, or
  /// until forgotten (for tests).
  static void _SetServerURL(KXString const& url);
  /// The same for the update service's address (for tests).
  static void _SetUpdateURL(KXString const& url);
  /// The same for the error-report server's address (for tests).
  static void _SetErrorServerURL(KXString const& url);
  /// The same for the content-delivery storage's address ("null": none; for tests).
  static void _SetCDNURL(KXString const& url);

  static KXFilePath _directory;
};
