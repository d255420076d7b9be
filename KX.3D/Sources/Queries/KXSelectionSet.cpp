#include "KXSelectionSet.h"

#include "KX3DMaterial.h"
#include "KX3DObject.h"
#include "KXSelectionFilter.h"

KX_DEFINE_TYPE(KXSelectionSet, KXEventSource)
KX_EVENT_DEFINE(KXSelectionSet, SelectionChange);

namespace {

// The numbers of pick records and of object adds, shared by every set.
KXInteger gPickCounter = 0;
KXInteger gObjectCounter = 0;

}  // namespace

KXSelectionSet::KXSelectionSet() = default;

KXSelectionSet::~KXSelectionSet() = default;

R<KXSelectionFilter> KXSelectionSet::GetSelectionFilter() const { return _filter; }

void KXSelectionSet::SetSelectionMode(SelectionMode mode, R<KXSelectionFilter> const& filter) {
  if (mode == _mode && _filter.IsSame(filter)) return;
  _filter = filter;
  if (mode != _mode) {
    _mode = mode;
    RemoveAll();
  }
}

void KXSelectionSet::_EmptySilently() {
  _objects.RemoveAll();
  _occurences.RemoveAll();
  _materials.RemoveAll();
  _selections.RemoveAll();
}

void KXSelectionSet::Add(KX3DOccurence const& occurence, KXPoint3 const& point, KXVector3 const& normal,
                         AddMode addMode) {
  if (_mode == SM_None || _mode == SM_Object) return;
  KX3DOccurence selected = occurence;
  if (KXSelectionFilter* filter = _filter.Get()) {
    if (filter->Filter(occurence, selected)) {
      if (addMode == AM_Replace) RemoveAll();
      return;
    }
  }
  R<KX3DObject> const leaf = selected.GetLeaf();
  if (addMode == AM_Toggle) {
    if (_mode == SM_Material) {
      if (leaf && _materials.Contains(leaf->material)) {
        _materials.Remove(leaf->material);
        return;
      }
    } else if (_occurences.Contains(selected)) {
      _occurences.Remove(selected);
      return;
    }
  } else {
    _EmptySilently();
  }
  KXInteger const n = ++gPickCounter;
  _selections.Set(n, Selection{selected, point, normal});
  if (_mode == SM_Material) {
    if (leaf) _materials.Set(leaf->material, n);
  } else {
    _occurences.Set(selected, n);
  }
  SendEvent(SelectionChange);
}

void KXSelectionSet::Add(R<KXObject> const& object, KXPoint3 const&, KXVector3 const&, AddMode addMode) {
  if (_mode != SM_Object) return;
  if (addMode == AM_Toggle) {
    if (_objects.Contains(object)) {
      _objects.Remove(object);
      return;
    }
  } else {
    _EmptySilently();
  }
  _objects.Set(object, ++gObjectCounter);
  SendEvent(SelectionChange);
}

void KXSelectionSet::RemoveAll() {
  if (IsEmpty()) return;
  _objects.RemoveAll();
  _occurences.RemoveAll();
  _materials.RemoveAll();
  SendEvent(SelectionChange);
}

int KXSelectionSet::IsEmpty() const {
  return _objects.GetCount() == 0 && _occurences.GetCount() == 0 && _materials.GetCount() == 0 ? 1 : 0;
}

int KXSelectionSet::IsSelected(KX3DOccurence const& occurence) const { return _occurences.Contains(occurence) ? 1 : 0; }

int KXSelectionSet::IsSelected(R<KXObject> const& object) const {
  if (_mode == SM_Material) return _materials.Contains(R<KX3DMaterial>(object)) ? 1 : 0;
  return _objects.Contains(object) ? 1 : 0;
}

void KXSelectionSet::GetSelection(KXTList<KX3DOccurence>& list) const {
  for (KXInteger i = 0; i < _occurences.GetCount(); ++i) list.Add(_occurences.KeyAt(i));
}

void KXSelectionSet::GetSelection(KXTList<R<KXObject>>& list) const {
  for (KXInteger i = 0; i < _objects.GetCount(); ++i) list.Add(_objects.KeyAt(i));
}

void KXSelectionSet::GetSelectionMaterials(KXTList<R<KX3DMaterial>>& list) const {
  for (KXInteger i = 0; i < _materials.GetCount(); ++i) list.Add(_materials.KeyAt(i));
}

KXSelectionSet::Selection const* KXSelectionSet::_GetRecord(KXInteger number) const {
  int found = 0;
  Selection const* record = _selections.Get(number, found);
  return found ? record : nullptr;
}

void KXSelectionSet::GetSelectionInfo(KX3DOccurence const& occurence, KXPoint3& point, KXVector3& normal) const {
  int found = 0;
  KXInteger const* number = _occurences.Get(occurence, found);
  if (!found) return;
  if (Selection const* record = _GetRecord(*number)) {
    point = record->point;
    normal = record->normal;
  }
}

void KXSelectionSet::GetSelectionInfo(R<KX3DMaterial> const& material, KX3DOccurence& occurence, KXPoint3& point,
                                      KXVector3& normal) const {
  int found = 0;
  KXInteger const* number = _materials.Get(material, found);
  if (!found) return;
  if (Selection const* record = _GetRecord(*number)) {
    occurence = record->occurence;
    point = record->point;
    normal = record->normal;
  }
}
