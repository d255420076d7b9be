#include "KXSystemReport.h"

#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXFactories.h"
#include "KXHttpClient.h"
#include "KXMainThreadSection.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXThread.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXSystemReport, KXObject)
KX_DEFINE_TYPE(KXSystemReportSysctl, KXSystemReport)
KX_DEFINE_TYPE(KXSystemReportCPUBench, KXSystemReport)
KX_DEFINE_TYPE(KXSystemReporting, KXObject)

namespace {


KXString FromUtf8(char const* text) { return KXString::ConvertCP(text, KXCP_UTF8); }

// The first line of a small file, without its line break; empty when the
// file cannot be read.
std::string ReadLine(char const* path) {
  FILE* f = std::fopen(path, "re");
  if (!f) return std::string();
  char buffer[2048];
  std::string line;
  if (std::fgets(buffer, sizeof buffer, f)) line = buffer;
  std::fclose(f);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::string CpuInfo(char const* key) {
  FILE* f = std::fopen("/proc/cpuinfo", "re");
  if (!f) return std::string();
  char buffer[4096];
  std::string value;
  size_t keyLength = std::strlen(key);
  while (std::fgets(buffer, sizeof buffer, f)) {
    if (std::strncmp(buffer, key, keyLength) != 0) continue;
    char const* p = buffer + keyLength;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ':') continue;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    value = p;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    break;
  }
  std::fclose(f);
  return value;
}

// Digits of a decimal number at the start of text; 0 when there are none.
int64_t LeadingInteger(std::string const& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > (INT64_MAX - 9) / 10) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The processor frequency in Hz: the highest frequency of cpu0 as the
// frequency driver gives it (kHz), else "cpu MHz" of /proc/cpuinfo.
int64_t CpuFrequency() {
  int64_t khz = LeadingInteger(ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
  if (khz > 0) return khz * 1000;
  std::string mhz = CpuInfo("cpu MHz");
  int64_t whole = LeadingInteger(mhz);
  int64_t millionths = 0;
  size_t dot = mhz.find('.');
  if (dot != std::string::npos) {
    int digits = 0;
    for (size_t i = dot + 1; i < mhz.size() && digits < 6 && mhz[i] >= '0' && mhz[i] <= '9'; ++i, ++digits)
      millionths = millionths * 10 + (mhz[i] - '0');
    for (; digits < 6; ++digits) millionths *= 10;
  }
  return whole * 1000000 + millionths;
}

// Seconds since the first reading in the process.
float Elapsed() {
  static timeval const start = [] {
    timeval t;
    gettimeofday(&t, nullptr);
    return t;
  }();
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<float>(now.tv_sec - start.tv_sec) + static_cast<float>(now.tv_usec) * 1e-6f -
         static_cast<float>(start.tv_usec) * 1e-6f;
}

constexpr float kBenchSeconds = 0.2f;

// Keeps a result alive so that the optimiser cannot drop the work behind it.
template <class T>
void Keep(T value) {
  asm volatile("" : : "g"(value) : "memory");
}

}  // namespace

// ---------------------------------------------------------------------------

int KXSystemReport::GetUploadData(KXXmlDom&) { return 0; }

int64_t KXSystemReportSysctl::GetInteger(char const* name) {
  if (!name || std::strlen(name) > 256) return 0;
  if (!std::strcmp(name, "hw.memsize")) {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
  }
  if (!std::strcmp(name, "hw.cpufrequency")) return CpuFrequency();
  if (!std::strcmp(name, "hw.ncpu")) return KXThread::GetProcessorCount();
  return 0;
}

KXString KXSystemReportSysctl::GetString(char const* name) {
  if (!name || std::strlen(name) > 256) return KXString();
  utsname u;
  bool haveUname = uname(&u) == 0;
  std::string value;
  if (!std::strcmp(name, "kern.ostype")) {
    if (!haveUname) return KXString();
    value = u.sysname;
  } else if (!std::strcmp(name, "kern.version")) {
    if (!haveUname) return KXString();
    value = u.version;
  } else if (!std::strcmp(name, "kern.osrelease")) {
    if (!haveUname) return KXString();
    value = u.release;
  } else if (!std::strcmp(name, "kern.hostname")) {
    if (!haveUname) return KXString();
    value = u.nodename;
  } else if (!std::strcmp(name, "machdep.cpu.brand_string")) {
    value = CpuInfo("model name");
  } else if (!std::strcmp(name, "machdep.cpu.vendor")) {
    value = CpuInfo("vendor_id");
  } else {
    return KXString();
  }
  if (value.size() >= 2048) value.resize(2047);
  return FromUtf8(value.c_str());
}

int KXSystemReportSysctl::GetReport(KXXmlDom& node) {
  KXXmlDom* os = node.children.Add();
  os->name = u"OS";
  os->attributes.Set(KXString(u"Name"), GetString("kern.ostype"));
  os->attributes.Set(KXString(u"BuildNumber"), GetString("kern.version"));
  os->attributes.Set(KXString(u"Version"), GetString("kern.osrelease"));
  char const* user = std::getenv("USER");
  os->attributes.Set(KXString(u"User"), user ? FromUtf8(user) : KXString(u""));
  os->attributes.Set(KXString(u"Computer"), GetString("kern.hostname"));

  KXXmlDom* cpu = node.children.Add();
  cpu->name = u"CPU";
  cpu->attributes.Set(KXString(u"Name"), GetString("machdep.cpu.brand_string"));
  cpu->attributes.Set(KXString(u"Vendor"), GetString("machdep.cpu.vendor"));

  KXXmlDom* memory = node.children.Add();
  memory->name = u"Memory";
  memory->attributes.Set(KXString(u"Physical"),
                         KXString::Format(static_cast<int>(GetInteger("hw.memsize") / (int64_t(1) << 20))));
  return 0;
}

int KXSystemReportSysctl::GetBenchmark(KXXmlDom& node) {
  KXXmlDom* bench = node.children.Add();
  bench->name = u"Bench";
  bench->attributes.Set(KXString(u"Frequency"),
                        KXString::Format(static_cast<int>(GetInteger("hw.cpufrequency") / 1000000)));
  return 0;
}

// ---------------------------------------------------------------------------

float KXSystemReportCPUBench::GetInteger() {
  KXMainThreadSafeScope outside;
  float start = Elapsed(), now = start;
  int passes = 0;
  uint32_t total = 0;
  do {
    int32_t h = 0;
    for (int32_t i = 1; i < 32000; ++i) {
      // Wrapping 32-bit arithmetic, as the score's scale assumes.
      h = static_cast<int32_t>((static_cast<uint32_t>(h) + static_cast<uint32_t>(i) * static_cast<uint32_t>(i) -
                                static_cast<uint32_t>(i))) /
          (i + 1);
      if (h < 0) return -1;
    }
    total += static_cast<uint32_t>(h);
    ++passes;
    now = Elapsed();
  } while (now - start < kBenchSeconds);
  Keep(total);
  return static_cast<float>(passes) / (now - start) / 1800.0f;
}

float KXSystemReportCPUBench::GetFloat() {
  KXMainThreadSafeScope outside;
  float start = Elapsed(), now = start;
  int passes = 0;
  float total = 0;
  do {
    float l = 1, m = 2;
    while (l < 32000) {
      if ((m - 1) * l < 0) return -1;
      l = l + 1;
      m = m + 1;
    }
    total += m;
    ++passes;
    now = Elapsed();
  } while (now - start < kBenchSeconds);
  Keep(total);
  return static_cast<float>(passes) / (now - start) / 7500.0f;
}

float KXSystemReportCPUBench::GetMemory(int mebibytes) {
  if (mebibytes <= 0 || mebibytes > 1024) return 0;
  size_t words = static_cast<size_t>(mebibytes) << 18;
  uint32_t* block = static_cast<uint32_t*>(std::malloc(words * sizeof(uint32_t)));
  if (!block) return 0;
  float start, now;
  int passes = 0;
  {
    KXMainThreadSafeScope outside;
    start = Elapsed();
    now = start;
    do {
      for (size_t i = 0; i < words; ++i) static_cast<uint32_t volatile*>(block)[i] = static_cast<uint32_t>(i);
      ++passes;
      now = Elapsed();
    } while (now - start < kBenchSeconds);
  }
  Keep(block[words - 1]);
  std::free(block);
  return static_cast<float>(passes) / (now - start) / static_cast<float>(2 * mebibytes);
}

int KXSystemReportCPUBench::GetReport(KXXmlDom& node) {
  KXXmlDom* cpu = node.children.Add();
  cpu->name = u"CPU";
  cpu->SetChildAttr(KXString(u"Count"), KXString::Format(KXThread::GetProcessorCount()));
  return 0;
}

int KXSystemReportCPUBench::GetBenchmark(KXXmlDom& node) {
  float integer = GetInteger();
  float floating = GetFloat();
  float memory1 = GetMemory(1);
  float memory32 = GetMemory(32);
  KXXmlDom* bench = node.children.Add();
  bench->name = u"Bench";
  bench->SetChildAttr(KXString(u"Integer"), KXString::Format(integer));
  bench->SetChildAttr(KXString(u"Float"), KXString::Format(floating));
  KXXmlDom* m1 = bench->children.Add();
  m1->name = u"Memory";
  m1->attributes.Set(KXString(u"size"), KXString(u"1"));
  m1->text = KXString::Format(memory1);
  KXXmlDom* m32 = bench->children.Add();
  m32->name = u"Memory";
  m32->attributes.Set(KXString(u"size"), KXString(u"32"));
  m32->text = KXString::Format(memory32);
  KXXmlDom* mflops = bench->children.Add();
  mflops->name = u"MFLOPS";
  mflops->text = KXString::Format((integer + floating + memory32) * 368.0f);
  return 0;
}

// ---------------------------------------------------------------------------

KXSystemReporting& KXSystemReporting::Get() {
  static KXSystemReporting* instance = new KXSystemReporting();
  return *instance;
}

int KXSystemReporting::_Walk(KXXmlDom& node, Pass pass) {
  node.name = u"HardwareInfo";
  node.attributes.Set(KXString(u"Version"), KXString(u"8"));
  KXTList<KXString> names;
  if (KXSystemReportFactoryEnum(names)) return 1;
  for (KXString const& name : names) {
    KXObjectDeleteHandler<KXSystemReport> provider(KXSystemReportFactory(name));
    if (!provider.Get()) continue;
    int failed = 0;
    switch (pass) {
      case kReport:
        failed = provider->GetReport(node);
        break;
      case kBenchmark:
        failed = provider->GetBenchmark(node);
        break;
      case kUploadData:
        failed = provider->GetUploadData(node);
        break;
    }
    if (failed) {
      KXXmlDom* error = node.children.Add();
      KXError::GetLastError().Stream(*error);
      error->attributes.Set(KXString(u"Report"), name);
      KXError::GetLastError().Clear();
    }
  }
  return 0;
}

int KXSystemReporting::GetConfiguration(KXXmlDom& node) {
  if (!_configuration.name.IsEmpty()) {
    node = _configuration;
    return 0;
  }
  KXXmlDom fresh;
  if (_Walk(fresh, kReport)) return 1;
  KXSystemReportRemoveCredentials(fresh);
  _configuration = fresh;
  node = fresh;
  return 0;
}

int KXSystemReporting::GetBenchmarks(KXXmlDom& node) { return _Walk(node, kBenchmark); }

int KXSystemReporting::GetUploadData(KXXmlDom& node) { return _Walk(node, kUploadData); }

int KXSystemReporting::GetFromSettings(KXXmlDom& report, KXCryptoSHA256& hash) {
  KXXmlDom node;
  if (GetConfiguration(node)) return 1;
  KXStreamBufferMemory text;
  KXCryptoSHA256 configurationHash;
  if (KXXmlParser::Stream(node, text, 1, 1) || text.SetPos64(0) ||
      KXCryptoSHA256::HashStd(text, configurationHash))
    return 1;

  KXSettings* settings = KXSettings::GetSettings(KXString(u"KXSystemReporting"), KXString(u"V1"));
  KXString const hashText = configurationHash.ToString();
  KXString const hashName(u"ConfigurationHash"), reportName(u"SystemReport");
  if (!settings->strings.Contains(hashName) || settings->strings.Get(hashName) != hashText) {
    if (GetBenchmarks(node) || GetUploadData(node)) return 1;
    KXSystemReportRemoveCredentials(node);
    KXXmlDom answer;
    if (KXHttpClient::XMLRequest(KXHttpClient::GetURL(KXHttpClient::HardwareInfo), node, answer) == 0) {
      settings->xml.Set(reportName, node);
      settings->strings.Set(hashName, hashText);
    } else {
      // Not accepted: hand the fresh report out, keep nothing, so that the
      // next call sends it again.
      KXError::GetLastError().Clear();
      report = node;
      hash = configurationHash;
      return 0;
    }
  }
  report = settings->xml.Get(reportName);
  hash = configurationHash;
  return 0;
}

// ---------------------------------------------------------------------------

namespace {

// Removes the user information of every "scheme://user[:password]@host" in
// text.
KXString WithoutCredentials(KXString const& text) {
  KXInteger scheme = text.Find(KXString(u"://"));
  if (scheme < 0) return text;
  KXString out;
  KXInteger from = 0;
  while (scheme >= 0) {
    KXInteger hostStart = scheme + 3;
    KXInteger end = hostStart;
    KXInteger at = -1;
    while (end < text.Length()) {
      char16_t c = text.Get()[end];
      if (c == u'/' || c == u'?' || c == u'#' || c == u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' ||
          c == u'\n' || c == u'\t')
        break;
      if (c == u'@') at = end;
      ++end;
    }
    out += text.SubKXString(from, hostStart - from);
    from = at >= 0 ? at + 1 : hostStart;
    scheme = text.Find(KXString(u"://"), end);
  }
  out += text.SubKXString(from);
  return out;
}

}  // namespace

void KXSystemReportRemoveCredentials(KXXmlDom& node) {
  node.text = WithoutCredentials(node.text);
  for (KXInteger i = 0; i < node.attributes.GetCount(); ++i)
    node.attributes.ValueAt(i) = WithoutCredentials(node.attributes.ValueAt(i));
  for (KXXmlDom& child : node.children) KXSystemReportRemoveCredentials(child);
}
