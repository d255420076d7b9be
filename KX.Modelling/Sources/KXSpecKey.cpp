#include "KXSpecKey.h"

#include "KXKey.h"

KXString KXSpecKey::Create() {
  KXString text = KXKey::Create().ToString();
  text.Replace(u'-', u'_');
  return text;
}
