#include "KXProcessConfig.h"

#include <sys/stat.h>

#include "KXBootstrap.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXProcessConfigDefaults.h"
#include "KXSettings.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXStreamFile.h"
#include "KXTDictionary.h"
#include "KXTestCase.h"
#include "KXXmlParser.h"

KXFilePath KXProcessConfig::_directory;

namespace {

// The computed addresses; empty until computed, and computed again while empty.
struct Addresses {
  KXString server, update, provision, cdn, rayTracing, error, dataWorkspace;
};
Addresses& Cached() {
  static Addresses addresses;
  return addresses;
}

KXCriticalSection& RegistryMutex() {
  static auto* mutex = new KXCriticalSection;
  return *mutex;
}

KXTDictionary<KXString, KXObjectCounterHandler<KXProcessConfig::ConfigSlot>>& Slots() {
  static auto* slots = new KXTDictionary<KXString, KXObjectCounterHandler<KXProcessConfig::ConfigSlot>>;
  return *slots;
}

// What the file is like now; false when it cannot be read.
bool StampOf(KXFilePath const& path, KXProcessConfig::ConfigSlot::Stamp& stamp) {
  struct stat st;
  if (stat(path.Native(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  stamp.changeSeconds = st.st_ctim.tv_sec;
  stamp.changeNanoseconds = st.st_ctim.tv_nsec;
  stamp.size = st.st_size;
  stamp.inode = st.st_ino;
  return true;
}

KXString ServiceURL(KXString& cache, char16_t const* entry, char16_t const* fallback) {
  if (cache.IsEmpty()) {
    cache = KXProcessConfig::GetBootstrapEntry(KXString(entry));
    if (cache.IsEmpty()) cache = fallback;
  }
  return cache;
}

KXString SettingString(char16_t const* domain, char16_t const* instance, char16_t const* name) {
  KXSettings* settings = KXSettings::GetSettings(KXString(domain), KXString(instance));
  return settings ? settings->strings.Get(KXString(name)) : KXString();
}

}  // namespace

int KXProcessConfig::SetConfigurationDirectory(KXFilePath const& directory) {
  _directory = directory;
  return 0;
}

int KXProcessConfig::GetConfigurationDirectory(KXFilePath& directory) {
  directory = _directory;
  return 0;
}

KXString KXProcessConfig::GetCodeWorkspace() {
  KXErrorKeepScope keep;  // lookups here never report an error of their own
  KXString workspace;
  if (KXProcess::GetWorkspace(workspace, KXProcess::GetMainExecutable())) return KXString();
  return workspace;
}

KXString KXProcessConfig::GetBootstrapEntry(KXString const& name) {
  KXXmlDom const& document = KXBootstrap::Get()->GetDocument();
  KXXmlDom const* child = document.GetChild(name);
  return child ? child->text : KXString();
}

KXString KXProcessConfig::GetServerURL() {
  KXString& cached = Cached().server;
  if (!cached.IsEmpty()) return cached;
  if (KXTestCase::RunningTest.Get()) {
    cached = KX_DEFAULT_TEST_SERVER_URL;
    return cached;
  }
  KXString instance = SettingString(u"Network", u"Server", u"Instance");
  if (!instance.IsEmpty()) {
    cached = KXString(u"https://") + instance + u"." + KX_DEFAULT_SERVICE_DOMAIN;
    return cached;
  }
  KXString deployment = SettingString(u"Identification", u"Attributes", u"deployment-id");
  KXString code = GetCodeWorkspace();
  if (deployment == u"XJ-Kitchen-MUV" || code == u"Production_MUV" || code == u"PreProduction_MUV") {
    cached = KX_DEFAULT_MUV_SERVER_URL;
    return cached;
  }
  cached = GetBootstrapEntry(KXString(u"appserver"));
  if (cached.IsEmpty()) cached = KX_DEFAULT_SERVER_URL;
  return cached;
}

KXString KXProcessConfig::GetUpdateURL() {
  return ServiceURL(Cached().update, (KXString(u"update-") + KXProcess::GetPlatform()).Get(), KX_DEFAULT_UPDATE_URL);
}

KXString KXProcessConfig::GetProvisionningURL() {
  return ServiceURL(Cached().provision, u"provision", KX_DEFAULT_PROVISION_URL);
}

KXString KXProcessConfig::GetCDNURL() { return ServiceURL(Cached().cdn, u"cdn", KX_DEFAULT_CDN_URL); }

KXString KXProcessConfig::GetRayTracingServerURL() {
  return ServiceURL(Cached().rayTracing, u"rendering", KX_DEFAULT_RAYTRACING_URL);
}

KXString KXProcessConfig::GetErrorServerURL() {
  return ServiceURL(Cached().error, u"error", KX_DEFAULT_ERROR_SERVER_URL);
}

KXString KXProcessConfig::GetDataWorkspace() {
  KXString& cached = Cached().dataWorkspace;
  if (!cached.IsEmpty()) return cached;
  KXErrorKeepScope keep;

  KXTList<KXString> commandLine;
  KXProcess::GetCommandLine(commandLine);
  for (KXInteger i = 0; i + 1 < commandLine.GetCount(); ++i) {
    if (commandLine[i] == u"/cm-ws") {
      cached = commandLine[i + 1];
      return cached;
    }
  }

  cached = SettingString(u"Dev", u"Tools", u"workspace");
  if (!cached.IsEmpty()) return cached;

  KXString code = GetCodeWorkspace();
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(KXString(u"#Workspaces.xml"), stream, R<KXStreamCallback>()) == 0) {
    KXObjectDeleteHandler<KXStream> owner(stream);
    KXXmlDom dom;
    if (KXXmlParser::Parse(*stream, dom) == 0) {
      for (KXXmlDom const& child : dom.children) {
        if (child.name == u"workspace" && child.GetAttribute(KXString(u"build")) == code) {
          cached = child.text;
          break;
        }
      }
    }
  }
  if (!cached.IsEmpty()) return cached;

  cached = GetBootstrapEntry(KXString(u"workspace"));
  if (!cached.IsEmpty()) return cached;

  if (code.BeginWith(KXString(u"Production_")) || code.BeginWith(KXString(u"PreProduction_")) ||
      code.BeginWith(KXString(u"ReleaseFix_")))
    cached = code;
  else
    cached = u"AllModels";
  return cached;
}

void KXProcessConfig::_ForgetAddresses() { Cached() = Addresses(); }

void KXProcessConfig::_SetServerURL(KXString const& url) { Cached().server = url; }

void KXProcessConfig::_SetUpdateURL(KXString const& url) { Cached().update = url; }

void KXProcessConfig::_SetErrorServerURL(KXString const& url) { Cached().error = url; }

void KXProcessConfig::_SetCDNURL(KXString const& url) { Cached().cdn = url; }

KXFilePath KXProcessConfig::GetConfigurationPath(KXString const& name) {
  if (_directory.IsEmpty()) _directory = KXFilePath::GetExecutable().dirname();
  return _directory + (name + u".xml");
}

KXXmlDom* KXProcessConfig::Configuration::GetConfiguration(KXString const& name, int mode) {
  KXFilePath path = GetConfigurationPath(name);
  ConfigSlot* slot;
  {
    KXCriticalSection::Scope registry(RegistryMutex());
    int found;
    KXObjectCounterHandler<ConfigSlot>* owner = Slots().GetCreate(path, found);
    if (!found) *owner = new ConfigSlot();
    slot = owner->Get();
  }

  if (mode == 2) {
    slot->mutex.Unlock();
    return &slot->document;
  }
  KXErrorKeepScope keep;
  if (mode == 3) {
    KXStreamFile file;
    if (file.OpenWriteAtomic(path) == 0) {
      int failed = KXXmlParser::Stream(slot->document, file, 1, 1);
      failed |= file.Close();
      if (!failed) StampOf(path, slot->stamp);
    }
    return &slot->document;
  }

  {
    KXMainThreadSafeScope safe;
    slot->mutex.Lock();
  }
  ConfigSlot::Stamp now;
  if (StampOf(path, now) && !(now == slot->stamp)) {
    KXStreamFile file;
    if (file.OpenRead(path) == 0) {
      slot->document = KXXmlDom();
      (void)KXXmlParser::Parse(file, slot->document);
      slot->stamp = now;
    }
  }
  return &slot->document;
}

KXProcessConfig::Reader::Reader(KXString const& name) : Configuration(name) {
  _document = GetConfiguration(name, 0);
}

KXProcessConfig::Reader::~Reader() { GetConfiguration(_name, 2); }

int KXProcessConfig::Reader::Write() {
  GetConfiguration(_name, 3);
  return 0;
}
