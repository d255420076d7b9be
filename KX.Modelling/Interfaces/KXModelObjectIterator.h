#pragma once
// The iterators over a model object's properties by kind, for code that does
// not know the properties of a class (the XML form, the undo record, update,
// duplication, comparison). Each is a small value bound to one model object
// and to the descriptor tables the introspector gives for its class, walked
// in registration order: call Next, and while it answers true, call Get.
//
// The two model object iterators take a mode, a bit set: 1 judges a member
// that is a link by its target (and a list delivers the target), 2 also
// accepts null references, 4 accepts only active model objects. Mode 0
// accepts every non-null model object as it is.

#include "KXModelObjectIntrospector.h"

class KXSpecification;

/// The properties of one kind (KXString, double or int) that hold a local
/// value (defined, not by a model object), then the entries of an optional
/// dictionary of extra named values.
template <class T>
class KXSpecificationIteratorData {
 public:
  typedef KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> Descriptors;

  /// descriptors: the class's table of the kind (null: none).
  KXSpecificationIteratorData(KXSpecificationBase const& spec, Descriptors const* descriptors,
                              KXTDictionary<KXString, T> const* extra = nullptr)
      : _spec(&spec), _descriptors(descriptors), _extra(extra) {}

  bool Next();
  /// The current property's name and value: 0, or 1 when not positioned.
  int Get(KXString& name, T& value) const;

 private:
  KXSpecificationBase const* _spec;
  Descriptors const* _descriptors;
  KXTDictionary<KXString, T> const* _extra;
  KXInteger _index = -1;
  KXInteger _phase = 0;  // 0 descriptors, 1 extra entries, 2 done
};

/// Every registered list property of one kind (KXString or int), defined or
/// not, empty or not; Get hands out the stored list itself.
template <class T>
class KXSpecificationIteratorDataList {
 public:
  typedef KXSpecificationIntrospector::Table<KXSpecificationPropertyList<T>> Descriptors;

  KXSpecificationIteratorDataList(KXSpecificationBase const& spec, Descriptors const* descriptors)
      : _spec(&spec), _descriptors(descriptors) {}

  bool Next();
  /// The current list (and its name); past the end a shared empty list, the
  /// name unchanged.
  KXTList<T> const& Get(KXString& name) const;

 private:
  KXSpecificationBase const* _spec;
  Descriptors const* _descriptors;
  KXInteger _index = -1;
};

/// The properties defined by a model object: integer, then double, string
/// and model object properties, then an optional dictionary of extra named
/// model objects. Get gives the definer as held: a link stays a link even
/// when mode 1 judged it by its target.
class KXSpecificationIteratorSpec {
 public:
  KXSpecificationIteratorSpec(int mode, KXSpecificationBase const& spec,
                              KXSpecificationIntrospector::Table<KXSpecificationProperty<int>> const* integers,
                              KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* doubles,
                              KXSpecificationIntrospector::Table<KXSpecificationProperty<KXString>> const* strings,
                              KXSpecificationIntrospector::Table<KXSpecificationProperty<R<KXSpecificationBase>>> const* specs,
                              KXTDictionary<KXString, R<KXSpecification>> const* extra = nullptr)
      : _spec(&spec), _integers(integers), _doubles(doubles), _strings(strings), _specs(specs), _extra(extra),
        _mode(mode) {}

  bool Next();
  /// The current property's name and definer: 0, or 1 when not positioned.
  int Get(KXString& name, R<KXSpecification>& value) const;

 private:
  bool _Accept(R<KXSpecificationBase> const& spec) const;
  bool _InstanceAt(KXInteger phase, KXInteger index, KXString& name, R<KXSpecificationBase>& definer) const;
  KXInteger _PhaseCount(KXInteger phase) const;

  KXSpecificationBase const* _spec;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<int>> const* _integers;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* _doubles;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<KXString>> const* _strings;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<R<KXSpecificationBase>>> const* _specs;
  KXTDictionary<KXString, R<KXSpecification>> const* _extra;
  KXInteger _index = -1;
  KXInteger _phase = 0;  // 0 integer, 1 double, 2 string, 3 model object, 4 extra, 5 done
  int _mode;
};

/// Every registered list of model objects, each with a filtered copy of its
/// members (links replaced by their targets with mode 1); answers true for
/// every list, also when nothing was accepted.
class KXSpecificationIteratorSpecList {
 public:
  typedef KXSpecificationIntrospector::Table<KXSpecificationPropertyList<R<KXSpecificationBase>>> Descriptors;

  KXSpecificationIteratorSpecList(int mode, KXSpecificationBase const& spec, Descriptors const* descriptors)
      : _spec(&spec), _descriptors(descriptors), _mode(mode) {}

  bool Next();
  /// The current filtered list and its name.
  KXTList<R<KXSpecification>> const& Get(KXString& name) const;

 private:
  KXSpecificationBase const* _spec;
  Descriptors const* _descriptors;
  KXTList<R<KXSpecification>> _current;
  KXInteger _index = -1;
  int _mode;
};

/// The acceptance rule of the model object iterators: with mode bit 1 a link
/// is judged by its target; a non-null model object is accepted (with bit 4
/// only when active); a null one only with bit 2. The judged model object
/// (the target, for a link with bit 1) is left in judged.
bool KXSpecificationIteratorAccept(int mode, R<KXSpecificationBase> const& spec, R<KXSpecificationBase>& judged);

extern template class KXSpecificationIteratorData<int>;
extern template class KXSpecificationIteratorData<double>;
extern template class KXSpecificationIteratorData<KXString>;
extern template class KXSpecificationIteratorDataList<int>;
extern template class KXSpecificationIteratorDataList<KXString>;
