#pragma once
// KXStreamTemplate expands a text template while copying it from one stream
// to another. A marker "[name]" (at most 255 bytes of UTF-8 name) is
// replaced by the named part that the owner filled beforehand, "[rsc:Name]"
// by the built-in resource Name expanded as a template in its turn, and
// "[handler:name]" by what Handler writes. Other bytes are copied as they
// are; a name without a part writes nothing. The embedded web server builds
// its pages this way.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXType.h"

class KXStream;
class KXStreamBufferMemory;

class KXStreamTemplate : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXStreamTemplate() = default;
  /// Deletes every part.
  ~KXStreamTemplate() override;
  KXStreamTemplate(KXStreamTemplate const&) = delete;
  KXStreamTemplate& operator=(KXStreamTemplate const&) = delete;

  /// Writes the dynamic content of a "[handler:name]" marker: 0, or non-zero
  /// to stop the expansion. This class writes nothing.
  [[nodiscard]] virtual int Handler(KXString const& name, KXStream& output);

  /// The memory stream of the named part, created empty on first use; the
  /// owner writes the part's content into it.
  KXStreamBufferMemory& Get(KXString const& name);

  /// Expands the template from input into output: 0 at the end of the input,
  /// or 1 ("Write.BadTemplateFormat" for a marker without "]" within 256
  /// bytes, "Write.TooDeep" for resources nested more than 16 deep, or the
  /// error of the stream, resource or handler that failed). Output written
  /// before a failure stays written.
  [[nodiscard]] int Write(KXStream& input, KXStream& output);

  /// The parts by name, owned.
  KXTDictionary<KXString, R<KXStreamBufferMemory>> _parts;

 private:
  [[nodiscard]] int _Write(KXStream& input, KXStream& output, KXInteger depth);
};
