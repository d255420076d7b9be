#include "KXCryptoSalts.h"

#include <cstring>

#include "KXSettings.h"

namespace {

// The built-in values of the settings. Changing one makes every file
// encrypted, and every password hashed, under the old value unreadable.
char const* const kDefaultKeySalts[KXCryptoSalts::kKeyCount] = {
    "xhk:g3@,Uu=S:kyA2BpMI3:$}Onx=::7E=ezZR&K9ZnPaFrVH%=S$2{h&8gHv89+wB)2L(aDWgZ9DyZ;00^N*CXF%k",
    "v!VL_JaNC*@hA~x!a3CG{fohXK-!kJeay@@0f[iEBTu4>5yJD3;2(2+!0GX-LA*t[q-5/b)2Ug@[.9akqS.%&!OHc:",
};

char const* const kDefaultPasswordSalts[KXCryptoSalts::kPasswordCount] = {
    "J~x0jSO3:hZ|kw[b6=hO0G5B/{[6Q7m[,fct#z3Iv*8R6=8;%P2eN2(rDN&N:B~HfwnFGk^LJWxcvbqrH,b3_{Ff#g",
    "JnY8JS|@H5Tect8exLie1xHmLBE#E_Xw.[0,BMFb=[bR/.K,b);Va[uN^n6ooxvl7|ej*Xn67.<m_G*R$%=4w=4.hI",
    "AMPl+zxlsC7WxjyHx&e%<z+I|!8mD[wY76QcEQ{{PHmHOL:Na(wJ,4#D]Spbz-*N78^e-o1D7rxR9WJyH)E!Bf$qj%",
    "h(Uez7;ImQmIjZFs#|Z|@tL^4(iUung.}k.bmNfX[v<8VqISt$X.8D^1/2h:U}Z$(9:gv%M5I=gs#;y6>K0P*<k#ht",
    "C.fj0Nl+++@0Fu|2@iiKyKid[CqFbi+_sjIod0/XtnT&9QsIQtT~,)xJZw~UV~8><g+Y5[39m}iF2FqeNz}k5Mb43A",
    "F%K(+3m^-WJCQ.6BGj~_.0dAqJ+Jc<./:,f-sB;O!c*v0i#H*]vwO]t1fld4gn0xN!F,{[h{N!%JWFuId!Ncj_6l-.",
    "(-Q1sS6$jo6@Qq@wl9gS_^;^,b(va*Dsk8w&x=$@$*/+{R)/n.@<R-LtFxC>kLQ>AQ-/>gG=w]!Q!G/fnE{}Tx(<$-",
    "j){k4LwuU>H$h!D%8jkdJg12*#UihuU]H<yy,%H=Q0$H*G9-{^o7Nj1TtPp#[u!Fn^I@u+,c+zH}+t<ld*;|^0*uUr",
};

struct Salts {
  char key[KXCryptoSalts::kKeyCount][KXCryptoSalts::kLength];
  char password[KXCryptoSalts::kPasswordCount][KXCryptoSalts::kLength];
};

// The setting of that name when it is a valid salt, else the default.
void Take(KXSettings const& settings, KXString const& name, char (&salt)[KXCryptoSalts::kLength],
          char const* fallback) {
  KXString const& text = settings.strings.Get(name);
  KXInteger length = text.Length();
  char bytes[KXCryptoSalts::kLength] = {};
  // A character beyond '~' becomes DEL, so that narrowing cannot make it valid.
  for (KXInteger i = 0; length == KXCryptoSalts::kLength && i < length; ++i) {
    char16_t u = text.Get()[i];
    bytes[i] = u <= u'~' ? static_cast<char>(u) : '\x7f';
  }
  std::memcpy(salt, KXCryptoSalts::IsValid(bytes, length) ? bytes : fallback, KXCryptoSalts::kLength);
}

Salts const& GetSalts() {
  static Salts const salts = [] {
    Salts s;
    KXSettings const& settings = *KXSettings::GetSettings(u"Security", u"Salts");
    for (KXInteger i = 0; i < KXCryptoSalts::kKeyCount; ++i)
      Take(settings, KXString(u"KeySalt") + KXString::Format(i + 1), s.key[i], kDefaultKeySalts[i]);
    for (KXInteger i = 0; i < KXCryptoSalts::kPasswordCount; ++i)
      Take(settings, KXString(u"PasswordSalt") + KXString::Format(i + 1), s.password[i], kDefaultPasswordSalts[i]);
    return s;
  }();
  return salts;
}

}  // namespace

char const* KXCryptoSalts::GetKeySalt(KXInteger i) { return GetSalts().key[i]; }

char const* KXCryptoSalts::GetPasswordSalt(KXInteger i) { return GetSalts().password[i]; }

bool KXCryptoSalts::IsValid(char const* text, KXInteger length) {
  if (length != kLength) return false;
  for (KXInteger i = 0; i < length; ++i)
    if (text[i] < ' ' || text[i] > '~') return false;
  return true;
}
