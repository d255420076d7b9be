#include "KXModelTestClasses.h"

#include "KXAttWithData.h"
#include "KXConstant.h"
#include "KXContainer.h"
#include "KXExpression.h"
#include "KXOption.h"
#include "KXSpecSemantic.h"
#include "KXSpecSet.h"
#include "KXSpecTopo.h"
#include "KXSurfaceType.h"
#include "KXTriple.h"
#include "KXValuePath.h"

KX_DEFINE_TYPE(KXTestPart, KXSpecification)
KX_DEFINE_TYPE(KXTestOther, KXSpecification)
KX_DEFINE_TYPE(KXTestValue, KXValue)
KX_DEFINE_TYPE(KXTestLink, KXLinkBase)
KX_DEFINE_TYPE(KXTestVariable, KXVariable)
KX_DEFINE_TYPE(KXTestMathFactory, KXMathFactory)

// The accessor of a member of a test class, as the schema's generated ones.
#define KX_TEST_ACCESS(C, m) [](KXSpecificationBase& object) -> auto& { return static_cast<C&>(object).m; }

KXSpecificationProperty<int> const KXTestPart::countProperty(KX_TEST_ACCESS(KXTestPart, count), 1, &KXTestPart::GetcountDefault);
KXSpecificationProperty<double> const KXTestPart::widthProperty(KX_TEST_ACCESS(KXTestPart, width), 4, &KXTestPart::GetwidthDefault);
KXSpecificationProperty<KXString> const KXTestPart::titleProperty(KX_TEST_ACCESS(KXTestPart, title), -1,
                                                                  &KXTestPart::GettitleDefault);
KXSpecification::SpecProperty const KXTestPart::shapeProperty(KX_TEST_ACCESS(KXTestPart, shape), 1, &KXTestPart::GetshapeDefault);
KXSpecification::SpecListProperty const KXTestPart::PartsProperty(KX_TEST_ACCESS(KXTestPart, Parts), 1);
KXSpecification::SpecListProperty const KXTestPart::RefsProperty(KX_TEST_ACCESS(KXTestPart, Refs), -1);
KXSpecificationPropertyList<KXString> const KXTestPart::TagsProperty(KX_TEST_ACCESS(KXTestPart, Tags), 1);
KXSpecificationPropertyList<int> const KXTestPart::CodesProperty(KX_TEST_ACCESS(KXTestPart, Codes), 1);

KXSpecificationProperty<double> const KXTestOther::widthProperty(KX_TEST_ACCESS(KXTestOther, width), 1,
                                                                 &KXTestOther::GetwidthDefault);
KXSpecificationProperty<KXString> const KXTestOther::titleProperty(KX_TEST_ACCESS(KXTestOther, title), 1,
                                                                   &KXTestOther::GettitleDefault);
KXSpecification::SpecListProperty const KXTestOther::PartsProperty(KX_TEST_ACCESS(KXTestOther, Parts), 1);

namespace {

void RegisterSpec(KXType const& type) {
  KXSpecificationIntrospector::Instance().RegisterSpecification(type);
  Register_KXSpecification_Callbacks(type);
}

// Counts every save of an object of the test classes.
class SaveCounterItem : public KXChangeLogItem {
 public:
  explicit SaveCounterItem(KXString const& name) : KXChangeLogItem(name) {}
  int Instanciate(KXObject*& object) override {
    object = nullptr;
    return 1;
  }
  int Save(R<KXObject> const& object, KXStream&) override {
    if (KXTestSaveCounter::current) ++(*KXTestSaveCounter::current)[object.GetObject()];
    return 0;
  }
};

KXChangeLogItem* CreateCounter(KXString const& className) { return new SaveCounterItem(className); }

}  // namespace

void KXTestRegisterModel() {
  static bool const done = [] {
    KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
    KXType const& part = KXTestPart::GetClassType();
    RegisterSpec(part);
    in.AddProperty(part, KXString(u"count"), KXTestPart::countProperty);
    in.AddProperty(part, KXString(u"width"), KXTestPart::widthProperty);
    in.AddProperty(part, KXString(u"title"), KXTestPart::titleProperty);
    in.AddProperty(part, KXString(u"shape"), KXTestPart::shapeProperty);
    in.AddProperty(part, KXString(u"Parts"), KXTestPart::PartsProperty);
    in.AddProperty(part, KXString(u"Refs"), KXTestPart::RefsProperty);
    in.AddProperty(part, KXString(u"Tags"), KXTestPart::TagsProperty);
    in.AddProperty(part, KXString(u"Codes"), KXTestPart::CodesProperty);
    KXType const& other = KXTestOther::GetClassType();
    RegisterSpec(other);
    in.AddProperty(other, KXString(u"width"), KXTestOther::widthProperty);
    in.AddProperty(other, KXString(u"title"), KXTestOther::titleProperty);
    in.AddProperty(other, KXString(u"Parts"), KXTestOther::PartsProperty);
    RegisterSpec(KXTestValue::GetClassType());
    RegisterSpec(KXTestLink::GetClassType());
    RegisterSpec(KXTestVariable::GetClassType());
    RegisterSpec(KXTestMathFactory::GetClassType());
    Register_KXContainer_Callbacks(KXTestMathFactory::GetClassType());
    struct Holder {
      KXType const& type;
      void (*own)(KXType const&);
    };
    Holder const holders[] = {{KXAttWithDataSpec::GetClassType(), &Register_KXAttWithDataSpec_Callbacks},
                              {KXAttWithDataString::GetClassType(), &Register_KXAttWithDataString_Callbacks},
                              {KXAttWithDataInteger::GetClassType(), &Register_KXAttWithDataInteger_Callbacks},
                              {KXAttWithDataDouble::GetClassType(), &Register_KXAttWithDataDouble_Callbacks}};
    for (Holder const& holder : holders) {
      RegisterSpec(holder.type);
      Register_KXAttWithData_Callbacks(holder.type);
      holder.own(holder.type);
    }
    // The model's own values, each with the properties of its ancestors.
    struct Value {
      KXType const& type;
      void (*own)(KXType const&);
    };
    Value const values[] = {{KXConstantI::GetClassType(), &Register_KXConstantI_Callbacks},
                            {KXConstantD::GetClassType(), &Register_KXConstantD_Callbacks},
                            {KXConstantS::GetClassType(), &Register_KXConstantS_Callbacks},
                            {KXVariable::GetClassType(), &Register_KXVariable_Callbacks},
                            {KXValuePath::GetClassType(), &Register_KXValuePath_Callbacks},
                            {KXExpression::GetClassType(), &Register_KXExpression_Callbacks}};
    for (Value const& value : values) {
      RegisterSpec(value.type);
      Register_KXValue_Callbacks(value.type);
      value.own(value.type);
    }
    // Options, sets and the rest, each with its ancestors' properties.
    struct Chain {
      KXType const& type;
      void (*parent)(KXType const&);
      void (*own)(KXType const&);
    };
    Chain const chains[] = {
        {KXOptionString::GetClassType(), &Register_KXOption_Callbacks, &Register_KXOptionString_Callbacks},
        {KXOptionDouble::GetClassType(), &Register_KXOption_Callbacks, &Register_KXOptionDouble_Callbacks},
        {KXOptionInt::GetClassType(), &Register_KXOption_Callbacks, &Register_KXOptionInt_Callbacks},
        {KXOptionSpec::GetClassType(), &Register_KXOption_Callbacks, &Register_KXOptionSpec_Callbacks},
        {KXSpecSet::GetClassType(), &Register_KXSpecSetBase_Callbacks, &Register_KXSpecSet_Callbacks},
        {KXSpecSetFiltered::GetClassType(), &Register_KXSpecSetBase_Callbacks, &Register_KXSpecSetFiltered_Callbacks},
        {KXSpecSetFilter::GetClassType(), &Register_KXSpecSetFilter_Callbacks, &Register_KXSpecSetFilter_Callbacks},
        {KXSpecTopo::GetClassType(), &Register_KXSpecTopo_Callbacks, &Register_KXSpecTopo_Callbacks},
        {KXSurfaceType::GetClassType(), &Register_KXSurfaceType_Callbacks, &Register_KXSurfaceType_Callbacks},
        {KXSpecSemantic::GetClassType(), &Register_KXSpecSemantic_Callbacks, &Register_KXSpecSemantic_Callbacks},
    };
    for (Chain const& chain : chains) {
      RegisterSpec(chain.type);
      chain.parent(chain.type);
      if (chain.own != chain.parent) chain.own(chain.type);
    }
    RegisterSpec(KXTriple::GetClassType());
    Register_KXTriple_Callbacks(KXTriple::GetClassType());
    RegisterSpec(KXMathFactory::GetClassType());
    Register_KXContainer_Callbacks(KXMathFactory::GetClassType());
    for (char16_t const* name : {u"KXTestPart_CL", u"KXTestOther_CL", u"KXTestValue_CL", u"KXTestLink_CL",
                                 u"KXAttWithData_CL"})
      KXRegisterChangeLogItem(KXString(name), &CreateCounter);
    return true;
  }();
  (void)done;
}

std::map<KXObject const*, int>* KXTestSaveCounter::current = nullptr;

KXTestSaveCounter::KXTestSaveCounter() : _previous(current) { current = &_counts; }
KXTestSaveCounter::~KXTestSaveCounter() { current = _previous; }

int KXTestSaveCounter::Saves(KXObject const* object) const {
  auto it = _counts.find(object);
  return it == _counts.end() ? 0 : it->second;
}

int KXTestSaveCounter::Total() const {
  int total = 0;
  for (auto const& entry : _counts) total += entry.second;
  return total;
}
