#include "KXUnits.h"

#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXUnits";

}  // namespace

KXString const KXUnits::kilometer(u"kilometer"), KXUnits::meter(u"meter"), KXUnits::centimeter(u"centimeter"),
    KXUnits::millimeter(u"millimeter");
KXString const KXUnits::squareKilometer(u"squareKilometer"), KXUnits::squareMeter(u"squareMeter"),
    KXUnits::squareCentimeter(u"squareCentimeter"), KXUnits::squareMillimeter(u"squareMillimeter");
KXString const KXUnits::degree(u"degree"), KXUnits::radian(u"radian");
KXString const KXUnits::year(u"year"), KXUnits::day(u"day"), KXUnits::hour(u"hour"), KXUnits::minute(u"minute"),
    KXUnits::second(u"second"), KXUnits::millisecond(u"millisecond");
KXString const KXUnits::euro(u"euro"), KXUnits::dollar(u"dollar");
KXString const KXUnits::inch(u"inch"), KXUnits::foot(u"foot"), KXUnits::yard(u"yard"), KXUnits::mile(u"mile");

KXTDictionary<KXString, KXDouble> KXUnits::_lengths, KXUnits::_surfaces, KXUnits::_angles, KXUnits::_times,
    KXUnits::_prices;

int KXUnits::Init() {
  static bool done = false;
  if (done) return 0;
  done = true;
  // Literals, not the static names: Init may run before those are built.
  _lengths.Set(u"kilometer", 1000000.0);
  _lengths.Set(u"meter", 1000.0);
  _lengths.Set(u"centimeter", 10.0);
  _lengths.Set(u"millimeter", 1.0);
  _lengths.Set(u"inch", 25.4);
  _lengths.Set(u"foot", 304.8);
  _lengths.Set(u"yard", 914.4);
  _lengths.Set(u"mile", 1609344.0);
  _surfaces.Set(u"squareKilometer", 1e12);
  _surfaces.Set(u"squareMeter", 1000000.0);
  _surfaces.Set(u"squareCentimeter", 100.0);
  _surfaces.Set(u"squareMillimeter", 1.0);
  _angles.Set(u"degree", 0.017453292519943295);
  _angles.Set(u"radian", 1.0);
  // The times take the single-precision constants of KXTime.
  _times.Set(u"year", static_cast<double>(31536000.0f));
  _times.Set(u"day", static_cast<double>(86400.0f));
  _times.Set(u"hour", static_cast<double>(3600.0f));
  _times.Set(u"minute", static_cast<double>(60.0f));
  _times.Set(u"second", 1.0);
  _times.Set(u"millisecond", 0.001);
  _prices.Set(u"euro", 1.0);
  _prices.Set(u"dollar", 1.0);
  return 0;
}

KXTDictionary<KXString, KXDouble> const* KXUnits::_Table(int dimension) {
  switch (dimension) {
    case Length:
      return &_lengths;
    case Angle:
      return &_angles;
    case Time:
      return &_times;
    case Price:
      return &_prices;
    case Surface:
      return &_surfaces;
    default:
      return nullptr;
  }
}

double KXUnits::GetMagnitude(int dimension, KXString const& unit) {
  Init();
  if (dimension == None) return 1.0;
  KXTDictionary<KXString, KXDouble> const* table = _Table(dimension);
  if (!table) return 0.0;
  int found;
  KXDouble const* factor = table->Get(unit, found);
  return found ? *factor : 0.0;
}

int KXUnits::GetUnits(int dimension, KXTList<KXString>& units) {
  Init();
  KXTDictionary<KXString, KXDouble> const* table = _Table(dimension);
  if (!table) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetUnits.NoUnitDefined") << dimension;
    return 1;
  }
  for (KXInteger i = 0; i < table->GetCount(); ++i) units.Add(table->KeyAt(i));
  return 0;
}

KXString KXUnits::GetDefaultUnit(int dimension) {
  switch (dimension) {
    case Length:
      return KXString(u"meter");
    case Angle:
      return KXString(u"degree");
    case Time:
      return KXString(u"second");
    case Price:
      return KXString(u"euro");
    case Surface:
      return KXString(u"squareMeter");
    default:
      return KXString::Null;
  }
}
