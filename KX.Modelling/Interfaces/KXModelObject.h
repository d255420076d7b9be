#pragma once
// KXSpecification: the element of the design model; every wall, level, room,
// planning, value, link and container of a design is an object of a class
// derived from it. Beside what KXSpecificationBase gives (identity, fathers,
// invalidation, ownership) it adds:
//
// - the life cycle of a model object in a document: a new model object is
//   registered with the current document, and is a build result when there
//   is none or the document creates results; allocation, creation, deletion
//   and destruction are recorded in the change log so that undo reverses
//   them; a dying model object removes the references its fathers hold;
// - three properties of its own: "_activated_" (a value deciding whether it
//   is active), "childSpec" (a child that answers for properties and lists
//   its class lacks) and "copiedSpec" (a model object whose results it
//   copies);
// - access to the typed properties and lists of any derived class by name,
//   through the introspector's descriptors;
// - the virtual operations derived classes override to build, update,
//   duplicate, stream and migrate themselves.
//
// Ownership on deletion: a model object is deleted with delete, which runs
// the class's destroying operator delete. Before any destructor runs, the
// dying object hands itself to each of its property instances and lists, so
// aggregated children are deleted and shared ones lose it as father while it
// is still whole.
//
// Walks along "childSpec" stop after 64 links or at a model object met
// before, and then answer 1: a chain that loops has no answer.

#include <cstddef>
#include <new>

#include "KXAttribute.h"
#include "KXModelObjectBase.h"
#include "KXModelObjectIterator.h"
#include "KXModelObjectProperty.h"
#include "KXModelObjectPropertyList.h"
#include "KXModellingSchema.h"
#include "KXTHashtable.h"

class KXAttWithData;
class KXDocument;
class KXTriple;
class KXUIImageData;
class KXXmlDom;

class KXSpecification : public KXSpecificationBase {
  KX_DECLARE_TYPE()

 public:
  typedef KXSpecificationProperty<R<KXSpecificationBase>> SpecProperty;
  typedef KXSpecificationPropertyList<R<KXSpecificationBase>> SpecListProperty;
  typedef KXTDictionary<R<KXSpecification>, R<KXSpecification>> DuplicationTable;

  /// The longest "childSpec" chain that is followed.
  static constexpr int kMaxChildChain = 64;

  /// Allocates with malloc and records the block (LogNew).
  static void* operator new(std::size_t size);
  /// Hands the object to its properties, destroys it (the destructor
  /// records the deletion: LogDelete, class "KXSpecification") and frees
  /// the block.
  static void operator delete(KXSpecification* spec, std::destroying_delete_t);
  /// Frees a block whose construction did not complete.
  static void operator delete(void* block);

  /// Registers the new model object with the current document (a result
  /// when there is none, or when it creates results), records its
  /// construction and, unless the document creates results, its creation.
  KXSpecification();
  /// Removes the references its fathers hold to it (a container's member
  /// entry, any other father's property or list entry) and its document
  /// entries, then records the deletion while its change-log ID answers.
  ~KXSpecification() override;

  // Update, activation and results.

  /// Brings an active, out-of-date model object up to date: first what
  /// defines its properties and fills its lists (not lists of behavior
  /// "Out"), then its own build (or a copy of copiedSpec's results). 0, or 1
  /// with "Update.specNULL" (the property), "Update.Cycle" (the ID, when
  /// the object's own update depends on itself) or the failing step's error.
  [[nodiscard]] int Update() override;
  /// Nothing to build here: 0.
  [[nodiscard]] int Build() override;
  [[nodiscard]] int SmartBuild() override;
  /// 1 unless "_activated_" holds an active value whose evaluation truncates
  /// to 0.
  int IsSpecActivated() const override;

  // Duplication.

  /// The virtual Duplicate with a new, empty table.
  R<KXSpecification> Duplicate() const;
  /// "Duplicate.NoImplementationForThisObject" (class name) and null.
  virtual R<KXSpecification> Duplicate(DuplicationTable& table) const;
  /// RecSmartDuplicate with a new table: the copy, or null.
  virtual R<KXSpecification> SmartDuplicate() const;
  /// "RecSmartDuplicate.NoImplementationForThisObject" (class name) and 1.
  [[nodiscard]] virtual int RecSmartDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const;
  /// No result copy here: copy null and 1.
  [[nodiscard]] virtual int CopyAsResult(R<KXSpecification>& copy, int mode);
  /// "CopyResultFromLink.NotImplemented" and 1.
  [[nodiscard]] virtual int CopyResultFromLink(R<KXSpecification> const& source);

  // XML form and migration.

  /// Reads the element with the class's attributes from the data model:
  /// "Unstream.dicoEmpty" (type name) and 1 for a class the schema lacks.
  [[nodiscard]] virtual int Unstream(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects);
  /// Fills the model object from its element: the attributes in the
  /// element's order ("label", "ID", "duplicatedFrom", "childSpec",
  /// "_activated_", then each one the attribute table describes, read by its
  /// kind), then the child elements the table describes (nested or listed
  /// model objects, values given by a nested element, texts of a list).
  /// References to IDs the objects table lacks are deferred to the end of
  /// the element, offered to SearchAlternativeSpec and else recorded as
  /// missing for the current document (ResolveMissingSpec). Migrate ends a
  /// successful read. 0, or 1 with "Unstream.ChildSpecNotFound",
  /// "Unstream.VariableDoesntExist", "ParseSpecDouble.VariableDoesntExist",
  /// "Unstream.SpecNull", "Unstream.NotImplemented" or the failing step's
  /// error; what was set before a failure stays.
  [[nodiscard]] virtual int Unstream(KXXmlDom const& element, KXTDictionary<KXString, KXAttribute> const& attributes,
                                     KXTDictionary<KXString, R<KXSpecification>>& objects);
  /// Appends the model object's element to the parent (nothing for a
  /// result): named after the class without "KX", with "type" (first
  /// semantic type), "ID", "label", "duplicatedFrom", one attribute per
  /// local string, double (single-precision exact text) and integer (exact
  /// decimal), one attribute or nested element per property defined by a
  /// model object, and one element per non-empty list. 0, or 1 when a
  /// property cannot be read.
  [[nodiscard]] virtual int Stream(KXXmlDom& parent) const;
  /// Returns 0.
  [[nodiscard]] virtual int Migrate(KXXmlDom const& element);
  /// Returns 0.
  [[nodiscard]] virtual int InitializeAfterUnstream();
  /// No alternative for an unresolved reference: 1.
  [[nodiscard]] virtual int SearchAlternativeSpec(KXString const& property, KXString const& id,
                                                  R<KXSpecification>& found) const;
  /// Sets the activation value through the variable in "_activated_" (made
  /// in the document's math factory, named after the ID, when there is
  /// none). 0, or 1 with "SetSpecActivated.VariableIsNull" when no variable
  /// is at hand.
  [[nodiscard]] virtual int SetSpecActivated(int activated);
  /// Makes the model object a result (1) or a design object (0), with its
  /// change-log creation or deletion; with recursive non-zero, also what
  /// defines its properties and fills its lists.
  virtual void SetIsResult(int result, int recursive);
  /// No thumbnail: 1.
  [[nodiscard]] virtual int CreateThumb(KXString const& name, KXUIImageData& image);
  /// Returns 0.
  virtual int StreamChild() const;

  // Scalar properties by name: 1 for a name the class lacks in the kind.

  /// The instance's SetValue with the descriptor's invalidation type. The int
  /// is not consulted.
  [[nodiscard]] virtual int _SetDouble(KXString const& name, double value, int unused);
  [[nodiscard]] virtual int _SetDoubleNeutral(KXString const& name, double value);
  /// The local value (a model object-defined one evaluated): 0, or 1 when
  /// undefined or not delivered.
  [[nodiscard]] virtual int _GetDoubleLocal(KXString const& name, double& value) const;
  [[nodiscard]] virtual int _RemoveDouble(KXString const& name, int unused);
  virtual KXSpecificationIteratorData<double> _GetAllDouble() const;
  /// Undefines every double holding a local value: 0, or 1 without a table.
  [[nodiscard]] virtual int _RemoveAllDouble();
  [[nodiscard]] virtual int _SetInteger(KXString const& name, int value, int unused);
  [[nodiscard]] virtual int _GetIntegerLocal(KXString const& name, int& value) const;
  [[nodiscard]] virtual int _RemoveInteger(KXString const& name, int unused);
  virtual KXSpecificationIteratorData<int> _GetAllInteger() const;
  [[nodiscard]] virtual int _RemoveAllInteger();
  [[nodiscard]] virtual int _SetString(KXString const& name, KXString const& value, int unused);
  [[nodiscard]] virtual int _GetStringLocal(KXString const& name, KXString& value) const;
  [[nodiscard]] virtual int _RemoveString(KXString const& name, int unused);
  virtual KXSpecificationIteratorData<KXString> _GetAllString() const;
  [[nodiscard]] virtual int _RemoveAllString();

  // Model object definitions by name (any kind of property).

  /// The model object that defines the property (spec, integer, double,
  /// string, in that order; a name the class lacks asked of the raw
  /// "childSpec"): 0, or 1 when it is not defined by one.
  [[nodiscard]] virtual int _GetDirectSpec(KXString const& name, R<KXSpecification>& spec) const;
  /// Defines the property (integer, double, string, spec, in that order) by
  /// the model object.
  [[nodiscard]] virtual int _SetSpec(KXString const& name, R<KXSpecification> const& spec, int unused);
  /// The same for model object properties only.
  [[nodiscard]] virtual int _SetSpecNeutral(KXString const& name, R<KXSpecification> const& spec);
  [[nodiscard]] virtual int _RemoveSpec(KXString const& name, int unused);
  virtual KXSpecificationIteratorSpec _GetAllSpecification(int mode) const;
  /// Undefines every property defined by a model object: 0, or 1 without a
  /// table.
  [[nodiscard]] virtual int _RemoveAllSpecification();

  // Reads along the "childSpec" chain (not virtual).

  /// The local value; else the first child of the chain whose local getter
  /// answers; else this class's default. 1 when the class and the chain lack
  /// the property (or it has no default), or the chain loops.
  [[nodiscard]] int _GetDouble(KXString const& name, double& value) const;
  [[nodiscard]] int _GetInteger(KXString const& name, int& value) const;
  /// As _GetDouble, but each child is asked with its whole _GetString (its
  /// own chain and its own class's default).
  [[nodiscard]] int _GetString(KXString const& name, KXString& value) const;
  /// _GetDirectSpec, then an active definer (a link brought up to date and
  /// replaced by its active target): 0, or 1.
  [[nodiscard]] int _GetSpec(KXString const& name, R<KXSpecification>& spec) const;

  // Own properties.

  /// The father of the type, as KXSpecificationBase::GetFather finds it.
  R<KXSpecification> GetFather(KXType const& type) const;
  /// The active definer of "_activated_", "childSpec" or "copiedSpec" (a link
  /// replaced by its active target); null when none.
  R<KXSpecification> GetSpecActivated() const;
  R<KXSpecification> GetChildSpec() const;
  R<KXSpecification> GetCopiedSpec() const;

  // Defined-by codes (T: int, double, KXString or R<KXSpecificationBase>).

  /// Code 0: the instance's SetValue (SetValueSpec for model objects).
  /// Otherwise a new holder of the kind, aggregated by this object, holds
  /// the value and the code, and defines the property. The setter's result.
  template <class T>
  unsigned int _SetDataWithDefinedBy(typename KXSpecificationProperty<T>::KXInstance& instance, T const& value,
                                     int invalidation, int definedBy);
  /// A new holder of the kind holding the value (invalidation 1, code 0).
  template <class T>
  R<KXAttWithData> _CreateAttWithData(T const& value);
  /// The holder's code when the property is defined by a holder, else 0.
  template <class T>
  int _IsDefinedBy(typename KXSpecificationProperty<T>::KXInstance const& instance) const;
  /// Defines the property by the model object (aggregated by this object
  /// when aggregate is non-zero) with the code. 0, or 1 with
  /// "_SetSpecManagingLink.valueNULL" for a null model object.
  template <class T>
  unsigned int _SetSpecManagingLink(typename KXSpecificationProperty<T>::KXInstance& instance,
                                    R<KXSpecification> const& spec, int linkMode, int aggregate, int invalidation,
                                    int definedBy);
  /// Sets a double through a variable: the one that defines it, else a new
  /// anonymous variable of the document's math factory, aggregated by this
  /// object. Without a document (or factory) nothing happens.
  void _SetDoubleVar(KXString const& name, double value, int invalidation);

  // Named lists of model objects. The operations marked as delegating ask
  // the "childSpec" chain when the class lacks a list of the name; every one
  // answers 1 when no list of the name is found.

  /// Appends (not delegating). Returns 0 when the list exists.
  [[nodiscard]] int _AddSpec(KXString const& name, R<KXSpecification> const& spec);
  [[nodiscard]] int _InsertSpec(KXString const& name, int index, R<KXSpecification> const& spec);
  [[nodiscard]] int _ReplaceSpec(KXString const& name, int index, R<KXSpecification> const& spec);
  /// Removes the entry at index; the element lives on.
  [[nodiscard]] int _RemoveSpecInList(KXString const& name, int index);
  /// Deletes the element at index and removes the entry.
  [[nodiscard]] int _DeleteSpec(KXString const& name, int index);
  [[nodiscard]] int _RemoveAllSpecs(KXString const& name);
  /// Deletes every element (not delegating).
  [[nodiscard]] int _DeleteAllSpecs(KXString const& name);
  /// Fills an empty list (not delegating).
  [[nodiscard]] int _SetSpecList(KXString const& name, KXTList<R<KXSpecification>> const& list);
  /// The raw entry at index: 0, or 1 ("_GetSpec.IndexOutOfBound" outside).
  [[nodiscard]] int _GetSpec(KXString const& name, int index, R<KXSpecification>& spec) const;
  /// The given list becomes a copy of the raw list.
  [[nodiscard]] int _GetSpecs_NoTest(KXString const& name, KXTList<R<KXSpecification>>& list) const;
  /// Appends the entries, links replaced by their targets, that are not null
  /// and are active.
  [[nodiscard]] int _GetSpecs(KXString const& name, KXTList<R<KXSpecification>>& list) const;
  /// Appends the raw entries that are not null and are active.
  [[nodiscard]] int _GetDirectSpecs(KXString const& name, KXTList<R<KXSpecification>>& list) const;
  /// The number of entries _GetSpecs yields.
  [[nodiscard]] int _GetSpecCount(KXString const& name, int& count) const;
  /// The index of the first entry that is the model object or a link whose
  /// target it is: 0, or 1 when none.
  [[nodiscard]] int ConvertSpecListContentToIndex(KXString const& name, R<KXSpecification> const& spec,
                                                  int& index) const;
  /// Removes the first entry of the model object: 0, or 1 when it is not
  /// in the list.
  [[nodiscard]] int _RemoveSpecInList(KXString const& name, R<KXSpecification>& spec);
  /// Deletes the model object and removes its first entry; when it is not
  /// in the list it is deleted all the same and 1 is returned.
  [[nodiscard]] int _DeleteSpec(KXString const& name, R<KXSpecification>& spec);
  KXSpecificationIteratorSpecList _GetAllSpecList(int mode) const;

  // Lists of strings and integers (not delegating; 1 for a missing list).

  [[nodiscard]] int _SetStringList(KXString const& name, KXTList<KXString> const& list);
  [[nodiscard]] int _SetIntegerList(KXString const& name, KXTList<int> const& list);
  [[nodiscard]] int _AddString(KXString const& name, KXString const& value);
  KXSpecificationIteratorDataList<KXString> _GetAllStringList() const;
  KXSpecificationIteratorDataList<int> _GetAllIntegerList() const;

  // Deletion.

  /// Removes every reference to the dying model object from this one, one
  /// at a time: the first property defined by it, else its first entry in a
  /// list, again until none is left.
  void _RemoveSpecBeforeDelete(R<KXSpecification> const& dying);

  // Duplication procedures the classes combine, comparison and the
  // references a read left unresolved.

  /// Makes an object of the same class into copy, records the source as
  /// what it was duplicated from, enters source -> copy in the table (when
  /// one is given), copies the local strings, doubles and integers and the
  /// label. 0, or 1 when the class cannot be made.
  [[nodiscard]] int CommonDuplicate(DuplicationTable* table, R<KXSpecification>& copy) const;
  /// A copy that shares what the source refers to (links replaced by their
  /// own copies). 0, or 1 with "_Duplicate.DocNull" or
  /// "_Duplicate.NotSupportedYet" (a non-empty aggregated list).
  [[nodiscard]] int _Duplicate(R<KXSpecification>& copy) const;
  /// A copy whose references point to copies made by RecSmartDuplicate
  /// (each source copied once through the table). 0, or 1.
  [[nodiscard]] int _RecDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const;
  /// A copy that also copies what aggregated single properties hold. 0, or
  /// 1 ("_Duplicate._DuplicateSpecAndAggregated").
  [[nodiscard]] int _DuplicateSpecAndAggregated(DuplicationTable& table, R<KXSpecification>& copy) const;
  /// Defines the target's property by a copy of what defines this one's
  /// (taken from the table, else made by Duplicate and entered). 0 when
  /// this one's is not defined; else the target's _SetSpec result.
  [[nodiscard]] int DuplicateSpecAtt(KXString const& name, KXSpecification& target, DuplicationTable& table) const;
  /// 1 when the model object is this one or was duplicated from it, directly
  /// or along a chain of duplications; else 0.
  int SpecCompare(R<KXSpecification> const& other) const;
  /// 0 when the other holds the same plain values (the smaller table of each
  /// kind walked), the same definers and lists with the same members in any
  /// order; 1 otherwise or for null.
  int Compare(R<KXSpecification> const& other) const;

  /// One reference left unresolved while a document was read: the model
  /// object that holds it, its property, the ID named, and the element name
  /// and XML element (not owned; valid while the read tree lives) from which
  /// the missing object can be made.
  struct MissingSpec {
    R<KXSpecification> spec;
    KXString property;
    KXString id;
    KXString elementName;
    KXXmlDom const* element = nullptr;
  };
  /// The unresolved references of each document being read, in the order
  /// they were met.
  static KXTDictionary<R<KXDocument>, KXTList<MissingSpec>> _missingSpecs;
  /// Resolves the document's recorded references once it is read (by the ID
  /// table, else by making the object from its element), then drops them.
  /// 0, or 1 with "ResolveMissingSpec.DocNull", "ResolveMissingSpec.
  /// specNotFound" (property and ID) or the failing read's error.
  [[nodiscard]] static int ResolveMissingSpec(R<KXDocument> const& document);

  /// The data-model schema: class name to (property name to attribute).
  static KXTDictionary<KXString, KXTDictionary<KXString, KXAttribute>> _dataModel;
  /// Class names of older model files to current class names.
  static KXTDictionary<KXString, KXString> _dicoClassMigration;

  // Instantiation by class name and the data-model schema.

  /// A new object of the class "KX" + name (element names carry no prefix),
  /// else of the class its migration row names, else of the class the name
  /// itself names (the element name of a class without the prefix, or whose
  /// name continues with a digit); null when none is known.
  static R<KXSpecification> Instanciate(KXString const& name);
  /// The same; a made object gets the ID when it is not empty.
  static R<KXSpecification> Instanciate(KXString const& name, KXString const& id);
  /// The same with a full class name.
  static R<KXSpecification> InstanciateFromClassName(KXString const& className);
  /// Reads the two schema resources into _dataModel and _typeContainer (both
  /// cleared first, so a second run gives the same tables), runs the
  /// registration of the data-model classes, then copies into each class the
  /// attributes its ancestors declare. 0, or 1 with "ReadDataModel.Open",
  /// "ReadDataModel.Parse" or "KXSpecification.ReadDataModel.
  /// SpecificationNotFound".
  [[nodiscard]] static int ReadDataModel();
  /// The same from the two parsed schema files.
  [[nodiscard]] static int ReadDataModel(KXXmlDom const& main, KXXmlDom const& automatic);
  /// Installs the registration that ReadDataModel runs (the schema's, when
  /// its module is linked).
  static void SetDataModelRegistration(void (*registration)());
  /// Gives the model object the element's non-empty "label". 0.
  static int ParseLabel(KXXmlDom const& element, R<KXSpecification> const& spec);
  /// The object of the ID in the table; for an ID holding "->" that the
  /// table lacks, a new specification path entered under it; else null.
  static R<KXSpecification> ParseSpecification(KXTDictionary<KXString, R<KXSpecification>>& objects,
                                               KXString const& id);
  /// Sets the double property from a number text (degrees converted to
  /// radians when angle is non-zero) or defines it by the value an "@name"
  /// reference names (a value path made for a "->" name the table lacks).
  /// 0, or 1 with "ParseSpecDouble.iValue_Length_0" or
  /// "ParseSpecDouble.VariableDoesntExist".
  [[nodiscard]] static int ParseSpecDouble(R<KXSpecification> spec, KXTDictionary<KXString, R<KXSpecification>>& objects,
                                           KXString const& text, KXString const& name, int angle);
  /// A new triple from "x,y,z" (each part as ParseSpecDouble reads it; the
  /// third part is the rest of the text). 0, or 1 with
  /// "KXModelParser::ParseTriple.TripleBadFormat" (the triple stays in out
  /// for too few commas, and is deleted when a part fails).
  [[nodiscard]] static int ParseTriple(KXString const& text, KXTDictionary<KXString, R<KXSpecification>>& objects,
                                       R<KXTriple>& triple);

  // The own properties, their descriptors and accessors (generated).
  KX_SCHEMA_MEMBERS(KXSpecification)

 private:
  /// Set while the object's Update runs, so that an update that comes back
  /// to it through a cycle of definitions fails instead of recursing.
  bool _updating = false;
  /// Runs each property's and list's part of the object's destruction.
  void _DestroyProperties();
  void _SetIsResult(int result, int recursive, KXTHashtable<R<KXSpecification>>& visited);
  /// The object along the chain (this first) whose class has the list, with
  /// the list's descriptor; null when none or the chain loops.
  KXSpecification* _FindSpecList(KXString const& name, SpecListProperty const*& descriptor) const;
  template <class T>
  int _GetAlongChain(KXString const& name, T& value) const;
};


extern template unsigned int KXSpecification::_SetDataWithDefinedBy<int>(
    KXSpecificationProperty<int>::KXInstance&, int const&, int, int);
extern template unsigned int KXSpecification::_SetDataWithDefinedBy<double>(
    KXSpecificationProperty<double>::KXInstance&, double const&, int, int);
extern template unsigned int KXSpecification::_SetDataWithDefinedBy<KXString>(
    KXSpecificationProperty<KXString>::KXInstance&, KXString const&, int, int);
extern template unsigned int KXSpecification::_SetDataWithDefinedBy<R<KXSpecificationBase>>(
    KXSpecificationProperty<R<KXSpecificationBase>>::KXInstance&, R<KXSpecificationBase> const&, int, int);
extern template int KXSpecification::_IsDefinedBy<int>(KXSpecificationProperty<int>::KXInstance const&) const;
extern template int KXSpecification::_IsDefinedBy<double>(KXSpecificationProperty<double>::KXInstance const&) const;
extern template unsigned int KXSpecification::_SetSpecManagingLink<R<KXSpecificationBase>>(
    KXSpecificationProperty<R<KXSpecificationBase>>::KXInstance&, R<KXSpecification> const&, int, int, int, int);

/// Makes name free in the current document: while an object holds it as ID,
/// the counter grows by one and name becomes base + "." + counter. Without
/// a current document nothing changes. The model object plays no part.
void KXFindName(R<KXSpecification> const& spec, int& counter, KXString& base, KXString& name);
