#pragma once
// The system report: an XML description of the machine the program runs on
// (operating system, processor, memory, graphics) with a few quick
// benchmarks, sent once per hardware configuration to the hardware-
// information service. Each section comes from a provider, a KXSystemReport
// created by name through the system-report registry (KXFactories.h);
// KXSystemReporting runs them all in the registry's order.

#include <cstdint>

#include "KXCryptoSHA256.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXType.h"
#include "KXXmlDom.h"

/// A provider of report sections. Each operation appends its elements as
/// children of the given node: 0, or 1 with the reason in the error list.
class KXSystemReport : public KXObject {
  KX_DECLARE_TYPE()

 public:
  [[nodiscard]] virtual int GetReport(KXXmlDom& node) = 0;
  [[nodiscard]] virtual int GetBenchmark(KXXmlDom& node) = 0;
  /// Adds nothing. Returns 0.
  [[nodiscard]] virtual int GetUploadData(KXXmlDom& node);
};

/// The operating system, processor and memory, from the kernel (uname,
/// /proc/cpuinfo, sysconf, /sys). A value that Linux does not give reads 0
/// or empty.
class KXSystemReportSysctl : public KXSystemReport {
  KX_DECLARE_TYPE()

 public:
  /// A numeric system value by its key ("hw.memsize", "hw.cpufrequency",
  /// "hw.ncpu"); 0 when unknown or unreadable.
  static int64_t GetInteger(char const* name);
  /// A text system value by its key ("kern.ostype", "kern.version",
  /// "kern.osrelease", "kern.hostname", "machdep.cpu.brand_string",
  /// "machdep.cpu.vendor"); null when unknown or unreadable.
  static KXString GetString(char const* name);

  /// "OS", "CPU" and "Memory" elements. Returns 0.
  [[nodiscard]] int GetReport(KXXmlDom& node) override;
  /// A "Bench" element with the processor's frequency in MHz. Returns 0.
  [[nodiscard]] int GetBenchmark(KXXmlDom& node) override;
};

/// The processor count and the integer, float and memory benchmarks, each
/// run for 0.2 s outside the main-thread section.
class KXSystemReportCPUBench : public KXSystemReport {
  KX_DECLARE_TYPE()

 public:
  /// Scores; -1 when the computation went wrong. GetMemory gives 0 when the
  /// block could not be allocated.
  static float GetInteger();
  static float GetFloat();
  static float GetMemory(int mebibytes);

  /// A "CPU" element with the processor "Count". Returns 0.
  [[nodiscard]] int GetReport(KXXmlDom& node) override;
  /// A "Bench" element with the scores. Returns 0.
  [[nodiscard]] int GetBenchmark(KXXmlDom& node) override;
};

/// Runs the providers, caches the configuration and keeps the last uploaded
/// report in the settings ("KXSystemReporting", "V1").
class KXSystemReporting : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The process-wide instance, made on first use.
  static KXSystemReporting& Get();

  /// The configuration ("HardwareInfo", "Version" = "8", then each
  /// provider's report), built once and then copied from the cache. 1 only
  /// when the registry cannot be listed.
  [[nodiscard]] int GetConfiguration(KXXmlDom& node);
  /// Appends every provider's benchmarks (no cache).
  [[nodiscard]] int GetBenchmarks(KXXmlDom& node);
  /// Appends every provider's upload data.
  [[nodiscard]] int GetUploadData(KXXmlDom& node);
  /// The report of the current configuration and its hash. When the hash
  /// differs from the stored one, the benchmarks and upload data are added
  /// and the report is sent; it is stored (with its hash) only once the
  /// service accepted it, so a failed upload is tried again on a later call.
  [[nodiscard]] int GetFromSettings(KXXmlDom& report, KXCryptoSHA256& hash);

  /// Forgets the cached configuration (for tests).
  void _ForgetConfiguration() { _configuration = KXXmlDom(); }

 private:
  enum Pass { kReport, kBenchmark, kUploadData };
  int _Walk(KXXmlDom& node, Pass pass);

  KXXmlDom _configuration;
};

/// Removes "user:password@" from every URL in the texts and attributes of
/// node and its children, so that no report carries credentials.
void KXSystemReportRemoveCredentials(KXXmlDom& node);
