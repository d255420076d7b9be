#pragma once
// KXSelectionSet: what the user has selected in a view. By its mode a pick
// selects the picked occurrence, the material of the picked object, or
// nothing; in object mode 2D editors select arbitrary objects instead. A
// filter given with the mode accepts, rewrites or rejects picks. Every pick
// record keeps the point and normal of the pick; every change that adds an
// entry, and every emptying of a non-empty selection, sends
// "KXSelectionSet::SelectionChange" at once.
//
// Record and add numbers come from two counters shared by every set of the
// process (first number 1); they are meaningful within the run only.
// Main thread only.

#include "KX3DOccurence.h"
#include "KXEventSource.h"
#include "KXPoint3.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXVector3.h"

class KX3DMaterial;
class KXSelectionFilter;

class KXSelectionSet : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum SelectionMode {
    SM_None = 0,       // nothing can be selected
    SM_Material = 1,   // a pick selects the picked leaf's own material
    SM_Object = 2,     // objects are selected by the object add; picks are ignored
    SM_Occurence = 3,  // a pick selects the occurrence
  };
  enum AddMode {
    AM_Replace = 0,          // the new entry replaces the selection; a rejected pick clears it
    AM_Toggle = 1,           // a selected entry is removed, another added
    AM_ReplaceAccepted = 2,  // as AM_Replace, but a rejected pick changes nothing
  };

  /// A pick record: the selected occurrence (after the filter), the picked
  /// point and the normal given with the pick.
  struct Selection {
    KX3DOccurence occurence;
    KXPoint3 point;
    KXVector3 normal;
  };

  /// "KXSelectionSet::SelectionChange", sent with a null argument.
  static KXEvent const SelectionChange;

  /// Mode SM_None, no filter, visible and enabled, nothing selected.
  KXSelectionSet();
  ~KXSelectionSet() override;

  /// Stores the filter; a new mode also empties the selection (RemoveAll).
  /// The same mode and filter change nothing.
  void SetSelectionMode(SelectionMode mode, R<KXSelectionFilter> const& filter);
  SelectionMode GetSelectionMode() const { return _mode; }
  R<KXSelectionFilter> GetSelectionFilter() const;
  void SetEnable(int enable) { _enable = enable; }
  void SetVisibility(int visibility) { _visibility = visibility; }
  /// 1 when enabled and the mode is not SM_None.
  int GetEnable() const { return _enable && _mode != SM_None ? 1 : 0; }
  int GetVisibility() const { return _visibility; }

  /// A pick, for SM_Material and SM_Occurence (ignored otherwise).
  void Add(KX3DOccurence const& occurence, KXPoint3 const& point, KXVector3 const& normal, AddMode addMode);
  /// An object, for SM_Object (ignored otherwise); point and normal unused.
  void Add(R<KXObject> const& object, KXPoint3 const& point, KXVector3 const& normal, AddMode addMode);
  /// Empties the selected occurrences, objects and materials, with the change
  /// event when something was selected. Pick records stay unreachable until
  /// the next replacing add empties them.
  void RemoveAll();

  int IsEmpty() const;
  int IsSelected(KX3DOccurence const& occurence) const;
  /// In SM_Material whether the object, taken as a material, is selected;
  /// otherwise whether it is a selected object.
  int IsSelected(R<KXObject> const& object) const;
  /// Append, in the tables' entry order, without emptying the list.
  void GetSelection(KXTList<KX3DOccurence>& list) const;
  void GetSelection(KXTList<R<KXObject>>& list) const;
  void GetSelectionMaterials(KXTList<R<KX3DMaterial>>& list) const;
  /// The pick record of a selected occurrence or material; outputs untouched
  /// when it is not selected.
  void GetSelectionInfo(KX3DOccurence const& occurence, KXPoint3& point, KXVector3& normal) const;
  void GetSelectionInfo(R<KX3DMaterial> const& material, KX3DOccurence& occurence, KXPoint3& point,
                        KXVector3& normal) const;

  static KXEvent const& GetSelectionChangeEvent() { return SelectionChange; }

 private:
  void _EmptySilently();
  Selection const* _GetRecord(KXInteger number) const;

  R<KXSelectionFilter> _filter;
  KXInteger _visibility = 1;
  KXInteger _enable = 1;
  KXTDictionary<KX3DOccurence, KXInteger> _occurences;
  KXTDictionary<R<KXObject>, KXInteger> _objects;
  KXTDictionary<R<KX3DMaterial>, KXInteger> _materials;
  KXTDictionary<KXInteger, Selection> _selections;
  SelectionMode _mode = SM_None;
};
