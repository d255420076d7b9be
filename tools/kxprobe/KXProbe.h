#pragma once
// The verbs of kxprobe. Each verb file registers its verbs with a static
// KXProbeVerb; a verb returns 0 or 1 and leaves the reason of a failure in
// the thread's error list, whose first key main prints on standard error.

#include <locale.h>

#include <functional>
#include <string>
#include <vector>

#include "KXString.h"

class KXStream;
class KXStreamBufferMemory;
class KXStreamFile;

struct KXProbeVerb {
  typedef int (*Run)(std::vector<std::string> const& args);
  KXProbeVerb(char const* name, char const* usage, int argCount, Run run);
  char const* name;
  char const* usage;
  int argCount;  // -1: any number
  Run run;
};

namespace KXProbe {
/// Everything on standard input.
std::string ReadStdin();
/// Standard input as a stream, read as it comes (a failed read records the
/// system error "Read").
KXStream& StdinStream();
/// Standard output as a stream, written as it comes (a failed write records
/// the system error "Write").
KXStream& StdoutStream();
/// Writes bytes to standard output.
void WriteStdout(std::string const& bytes);
void WriteStdout(char const* bytes, size_t size);
void WriteStdout(KXStreamBufferMemory& bytes);
/// The "C" locale, for number text independent of the environment.
locale_t CLocale();
/// A command-line argument (UTF-8) as a string.
KXString Arg(std::string const& utf8);
/// A file argument as an absolute path, as Arg makes it.
KXString FileArg(std::string const& path);
/// A string as UTF-8.
std::string Utf8(KXString const& s);
/// A string as UTF-8 on one line: "\", tab and line feed escaped as "\\",
/// "\t" and "\n", and carriage return as "\r" when returns is set.
std::string Escaped(KXString const& s, bool returns = false);
/// Writes the file at path atomically through save: 0, or 1 with the file
/// left as it was.
int WriteFile(std::string const& path, std::function<int(KXStreamFile&)> const& save);
/// Prints "error KEY [ARGS]" of the first recorded error on standard error
/// (nothing when none is recorded) and returns 1.
int PrintFirstError();
/// Records a usage error and returns 1.
int Fail(char const* key, std::string const& argument = "");
/// Reads a whole decimal number, whatever the locale: true when the text is
/// one number and nothing else.
bool Number(std::string const& text, KXFloat& value);
/// The "%.9g" text of a float, whatever the locale.
std::string Number9(KXFloat value);
/// The shortest text that reads back to the same double, whatever the locale.
std::string Shortest(double value);
}  // namespace KXProbe
