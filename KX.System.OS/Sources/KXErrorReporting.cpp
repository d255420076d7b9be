#include "KXErrorReporting.h"

#include "KXAppServerServices.h"
#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXHttpClient.h"
#include "KXIPV4.h"
#include "KXKey.h"
#include "KXProcess.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXTime.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXErrorReporting, KXObject)

char16_t const KXErrorReporting::kPendingExtension[] = u".Exception.pending";

namespace {

char16_t const kReportExtension[] = u".Exception.xml";
constexpr KXInteger kKeyLength = 36;

// The document of the report that UploadReport is sending.
KXXmlDom const* gUploadDocument = nullptr;


bool IsSchemeUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'-' || c == u'.';
}

// Where an URL ends in running text.
bool EndsUrl(char16_t c) {
  return c <= u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'[' || c == u']' || c == u'`';
}

// Whether a file name is a report's: a key's text and the report extension.
bool IsReportName(KXString const& name) {
  KXInteger extension = KXwcslen(kReportExtension);
  if (name.Length() != kKeyLength + extension) return false;
  if (name.SubKXString(kKeyLength) != kReportExtension) return false;
  KXString text = name.SubKXString(0, kKeyLength);
  KXKey key;
  KXErrorKeepScope keep;
  return key.FromString(text) == 0 && key.ToString() == text;
}

// One backtrace line, "module(symbol+offset) [address]", as a "Call" element.
void AddCall(KXXmlDom& stack, KXString const& line) {
  KXXmlDom* call = stack.children.Add();
  call->name = u"Call";
  KXInteger open = line.Find(u'(');
  KXInteger bracket = line.ReverseFind(u'[');
  KXInteger close = line.ReverseFind(u']');
  KXString module = open >= 0 ? line.SubKXString(0, open) : (bracket >= 0 ? line.SubKXString(0, bracket) : line);
  KXString symbol;
  if (open >= 0) {
    KXInteger end = line.Find(u')', open);
    KXString inside = line.SubKXString(open + 1, end > open ? end - open - 1 : -1);
    KXInteger plus = inside.Find(u'+');
    symbol = plus >= 0 ? inside.SubKXString(0, plus) : inside;
  }
  KXString address = bracket >= 0 && close > bracket ? line.SubKXString(bracket + 1, close - bracket - 1) : KXString();
  if (address.BeginWith(KXString(u"0x"))) address = address.SubKXString(2);
  while (module.Length() && module.Get()[module.Length() - 1] == u' ') module = module.SubKXString(0, module.Length() - 1);
  call->SetChildAttr(KXString(u"Module"), module);
  call->SetChildAttr(KXString(u"Address"), address);
  call->SetChildAttr(KXString(u"Symbol"), symbol.IsEmpty() ? KXString(u"[Unknown]") : symbol);
}

// Reads a whole small file as UTF-8 text.
int ReadText(KXFilePath const& path, KXString& text) {
  KXStreamFile file;
  if (file.OpenRead(path)) return 1;
  KXTList<char> bytes;
  char block[4096];
  for (;;) {
    unsigned done = 0;
    if (file.Read(block, sizeof block, done)) return 1;
    if (done == 0) break;
    for (unsigned i = 0; i < done; ++i) bytes.Add(block[i] ? block[i] : ' ');
    if (bytes.count > 1 << 20) break;  // a pending file is small; never read an endless one
  }
  bytes.Add('\0');
  text = KXString::ConvertCP(bytes.items, KXCP_UTF8);
  return 0;
}

}  // namespace

KXErrorReporting* KXErrorReporting::Get() {
  static auto* const instance = new KXErrorReporting;
  return instance;
}

void KXErrorReporting::AddProvider(Provider provider) { providers.Add(provider); }

KXFilePath KXErrorReporting::GetReportFolder() {
  KXFilePath data = KXFilePath::GetLocalApplicationData(KXString(KXFilePath::kMakerName));
  KXFilePath folder = data + KXString(u"ErrorReports");
  KXErrorKeepScope keep;
  (void)folder.CreateDir();
  return folder;
}

KXString KXErrorReporting::RemoveCredentials(KXString const& text) {
  KXInteger n = text.Length();
  char16_t const* s = text.Get();
  KXString out;
  KXInteger i = 0;
  KXInteger copied = 0;
  while (i + 2 < n) {
    if (!(s[i] == u':' && s[i + 1] == u'/' && s[i + 2] == u'/') || i == 0 || !IsSchemeUnit(s[i - 1])) {
      ++i;
      continue;
    }
    // The authority runs to the first "/", "?" or "#"; its user information
    // ends at its last "@".
    KXInteger authority = i + 3;
    KXInteger end = authority;
    while (end < n && !EndsUrl(s[end]) && s[end] != u'/' && s[end] != u'?' && s[end] != u'#') ++end;
    KXInteger at = -1;
    for (KXInteger k = authority; k < end; ++k)
      if (s[k] == u'@') at = k;
    out += KXString(s + copied, authority - copied);
    copied = at >= 0 ? at + 1 : authority;
    // The query (and what follows it) is dropped up to the URL's end.
    KXInteger k = end;
    while (k < n && !EndsUrl(s[k]) && s[k] != u'?') ++k;
    out += KXString(s + copied, k - copied);
    if (k < n && s[k] == u'?')
      while (k < n && !EndsUrl(s[k])) ++k;
    copied = k;
    i = k;
  }
  if (copied == 0) return text;
  out += KXString(s + copied, n - copied);
  return out;
}

void KXErrorReporting::RemoveCredentials(KXXmlDom& root) {
  root.text = RemoveCredentials(root.text);
  for (KXInteger i = 0; i < root.attributes.GetCount(); ++i)
    root.attributes.ValueAt(i) = RemoveCredentials(root.attributes.ValueAt(i));
  for (KXXmlDom& child : root.children) RemoveCredentials(child);
}

void KXErrorReporting::BuildReport(KXString const& name, KXXmlDom& root) {
  KXErrorKeepScope keep;
  root = KXXmlDom();
  root.name = u"Dump";
  root.attributes.Set(KXString(u"ID"), name);
  root.SetChildAttr(KXString(u"Time"), KXTime::GetNow().ToString());
  KXFilePath executable = KXFilePath::GetExecutable();
  root.SetChildAttr(KXString(u"Executable"), executable.basename());
  // The running executable does not change: it is hashed once per run.
  static KXString signature;
  static bool hashed = false;
  if (!hashed) {
    hashed = true;
    // Read whole, then hashed in memory: far quicker than block by block.
    KXStreamFile file;
    KXStreamBufferMemory bytes;
    if (file.OpenRead(executable) == 0 && file.CopyTo(bytes) == 0)
      signature = KXCryptoSHA256::HashKX(bytes.GetBuffer(), bytes.GetSize64()).ToString();
  }
  if (!signature.IsEmpty()) root.SetChildAttr(KXString(u"ExecutableSignature"), signature);
  KXString version, workspace;
  if (KXProcess::GetVersion(version, executable)) version = KXString();
  if (KXProcess::GetWorkspace(workspace, executable)) workspace = KXString();
  root.SetChildAttr(KXString(u"Version"), version);
  root.SetChildAttr(KXString(u"Workspace"), workspace);

  for (Provider provider : providers) provider(root);

  KXProcess::Stats stats;
  if (KXProcess::GetStats(stats)) stats = KXProcess::Stats();
  KXString identities;
  KXStreamHttp::GetAuthenticationReport(identities);
  root.SetChildAttr(KXString(u"kexvaldrion-user"), identities);
  KXString deployment;
  if (KXSettings* settings = KXSettings::GetSettings(KXString(u"Identification"), KXString(u"Attributes")))
    deployment = settings->strings.Get(KXString(u"deployment-id"));
  root.SetChildAttr(KXString(u"deployment-id"), deployment);
  root.SetChildAttr(KXString(u"hostname"), KXIPV4::GetHostName());
  root.SetChildAttr(KXString(u"mem-virtual-size"), KXString::Format(static_cast<double>(stats.virtualSize >> 10)));
  root.SetChildAttr(KXString(u"mem-resident-size"), KXString::Format(static_cast<double>(stats.residentSize >> 10)));
  root.SetChildAttr(KXString(u"cpu-time"), KXString::Format(stats.cpuTime));
  root.SetChildAttr(KXString(u"elapsed-time"), KXString::Format(KXTime::GetNow() - KXProcess::_startTime));
  RemoveCredentials(root);
}

int KXErrorReporting::_WriteReport(KXXmlDom const& root, KXFilePath const& file) {
  // The report appears whole or not at all, readable by this user only.
  KXStreamFile out;
  if (out.OpenWriteAtomic(file, 0600)) return 1;
  if (KXXmlParser::Stream(root, out, 0, 1)) {
    out.Abandon();
    return 1;
  }
  return out.Close();
}

void KXErrorReporting::DumpException(KXString const& name) {
  KXErrorKeepScope keep;
  // A child's report goes with the others too, never into the error file its
  // parent reads as an error list: the parent learns of the crash from the
  // child's exit status, and the report is not lost.
  KXFilePath file = GetReportFolder() + (KXKey::Create().ToString() + kReportExtension);
  KXXmlDom root;
  BuildReport(name, root);
  (void)_WriteReport(root, file);
}

int KXErrorReporting::Upload() {
  KXErrorKeepScope keep;
  KXFilePath folder = GetReportFolder();
  KXTList<KXFilePath> files;
  if (folder.GetFiles(files, KXString(u"*"))) return 0;
  KXString url = KXHttpClient::GetURL(KXHttpClient::ErrorReport) + KXAppServerServices::kErrorReport;
  for (KXFilePath const& path : files) {
    if (!IsReportName(path.basename()) || path.IsLink() || !path.IsFile()) continue;
    KXXmlDom report;
    {
      KXStreamFile in;
      if (in.OpenRead(path)) continue;
      if (KXXmlParser::Parse(in, report)) continue;
    }
    KXXmlDom answer;
    if (KXHttpClient::XMLRequest(url, report, answer) == 0) (void)path.Delete();
  }
  return 0;
}

void KXErrorReporting::KXErrorReporting_Provider(KXXmlDom& root) {
  if (gUploadDocument) *root.children.Add() = *gUploadDocument;
}

void KXErrorReporting::UploadReport(KXXmlDom const& document) {
  KXErrorReporting* reporting = Get();
  KXXmlDom const* previous = gUploadDocument;
  gUploadDocument = &document;
  reporting->AddProvider(&KXErrorReporting_Provider);
  reporting->DumpException(KXKey::Create().ToString());
  reporting->Upload();
  reporting->providers.Remove(reporting->providers.count - 1);
  gUploadDocument = previous;
}

int KXErrorReporting::AnalyzeLog(KXFilePath const& log, KXFilePath const& output) {
  KXXmlDom dom;
  {
    KXStreamFile in;
    if (in.OpenRead(log) || KXXmlParser::Parse(in, dom)) return 1;
  }
  for (KXXmlDom& child : dom.children)
    if (child.name == u"CallStack" && ExpandCallstack(child)) return 1;
  KXStreamFile out;
  if (out.OpenWrite(output) || KXXmlParser::Stream(dom, out, 0, 1)) return 1;
  return out.Close();
}

int KXErrorReporting::ExpandCallstack(KXXmlDom& callStack) {
  // No symbol table is read on this platform: every call stays as it is.
  (void)callStack;
  return 0;
}

int KXErrorReporting::CompletePendingReports() {
  KXErrorKeepScope keep;
  KXFilePath folder = GetReportFolder();
  KXTList<KXFilePath> files;
  if (folder.GetFiles(files, KXString(u"*") + kPendingExtension)) return 0;
  int completed = 0;
  for (KXFilePath const& path : files) {
    if (path.IsLink() || !path.IsFile()) continue;
    KXString text;
    if (ReadText(path, text)) continue;
    KXXmlDom root;
    BuildReport(KXString(u"Exception"), root);
    KXXmlDom* crash = root.children.Add();
    crash->name = u"Crash";
    KXXmlDom* stack = nullptr;
    KXInteger start = 0;
    while (start < text.Length()) {
      KXInteger end = text.Find(u'\n', start);
      if (end < 0) end = text.Length();
      KXString line = text.SubKXString(start, end - start);
      start = end + 1;
      if (stack) {
        if (!line.IsEmpty()) AddCall(*stack, line);
      } else if (line.BeginWith(KXString(u"signal "))) {
        crash->SetChildAttr(KXString(u"Signal"), line.SubKXString(7));
      } else if (line.BeginWith(KXString(u"time "))) {
        root.SetChildAttr(KXString(u"Time"), line.SubKXString(5));
      } else if (line == u"stack") {
        stack = crash->children.Add();
        stack->name = u"CallStack";
      }
    }
    RemoveCredentials(root);
    KXFilePath report = folder + (path.basename().SubKXString(0, path.basename().Length() -
                                                                     KXwcslen(kPendingExtension)) +
                                  kReportExtension);
    if (!IsReportName(report.basename())) report = folder + (KXKey::Create().ToString() + kReportExtension);
    if (_WriteReport(root, report) == 0) {
      (void)path.Delete();
      ++completed;
    }
  }
  return completed;
}
