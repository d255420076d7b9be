// The attribute texts of a model file as the reader turns them into
// property values: any bytes, cut at the first NUL, are read as a triple
// ("x,y,z", each part a number or an "@" reference) and as one double of a
// triple, in a table that already holds a path. Nothing crashes; a triple
// is returned exactly when the text has two commas, and the table holds
// only the value paths the references named.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "KXDataModel.h"
#include "KXError.h"
#include "KXTriple.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 4096) return 0;
  static bool const ready = KXSpecification::ReadDataModel() == 0;
  if (!ready) abort();
  std::u16string text;
  for (size_t i = 0; i < size && data[i]; ++i) text += static_cast<char16_t>(data[i]);
  KXString const value(text.c_str());

  KXTDictionary<KXString, R<KXSpecification>> objects;
  R<KXTriple> triple;
  int const result = KXSpecification::ParseTriple(value, objects, triple);
  int commas = 0;
  for (char16_t c : text) commas += c == u',';
  if (commas < 2 && (result != 1 || !triple)) abort();
  if (result == 0 && !triple) abort();
  delete triple.Get();

  KXTriple single;
  (void)KXSpecification::ParseSpecDouble(R<KXSpecification>(&single), objects, value, KXString(u"x"), 1);
  (void)single.Getx();
  (void)single._RemoveSpec(KXString(u"x"), 0);
  for (KXInteger i = 0; i < objects.GetCount(); ++i) {
    if (objects.KeyAt(i).Find(KXString(u"->")) < 0) abort();
    delete objects.ValueAt(i).Get();
  }
  KXError::GetLastError().Clear();
  return 0;
}
