#pragma once
// KXGMTopOpe: the base of the kernel's topology operators. An operator works
// on one factory: it is given input items, runs once, and hands out the
// items its run made as results. Every item registered by the run has a
// topology tag at or above the factory's next tag taken when the operator
// was constructed, which is how the clean-ups find what the run made.
//
// A run happens at most once: GetResults after a failed or empty run answers
// the empty list and never runs the pipeline a second time.

#include "KXGMFactory.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXTop1Item.h"

class KXTop1SolidSet;

class KXGMTopOpe : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Takes the factory's next topology tag (none without factory).
  explicit KXGMTopOpe(R<KXGMFactory> const& factory);
  ~KXGMTopOpe() override;
  KXGMTopOpe(KXGMTopOpe const&) = delete;
  KXGMTopOpe& operator=(KXGMTopOpe const&) = delete;

  void SetFactory(R<KXGMFactory> const& factory);
  R<KXGMFactory> GetFactory() const { return _factory; }
  void SetRemoveInput(short remove) { _removeInput = remove; }
  short GetRemoveInput() const { return _removeInput; }
  void SetDebugOptions(short debug, short save) {
    _debugOption = debug;
    _saveOption = save;
  }
  short GetDebugOption() const { return _debugOption; }
  short GetSaveOption() const { return _saveOption; }
  /// The folder the save option writes its .kxt files into
  /// ("TAG_In_Union2D.kxt", "TAG_Out_Union2D.kxt", TAG the starting tag); by
  /// default the user's cache folder "kx-operators", never beside the
  /// executable.
  static void SetSaveFolder(KXString const& folder);
  static KXString GetSaveFolder();

  // Inputs.
  void AddTopInput(R<KXTop1Item> const& item);
  void AddTopInputs(KXTList<R<KXTop1Item>> const& items);
  void RemoveTopInput() { _inputs.RemoveAll(); }
  int GetNbTopInput() const { return _inputs.count; }
  R<KXTop1Item> GetTopInput(int index) const;
  KXTList<R<KXTop1Item>> const& GetTopInputs() const { return _inputs; }

  // Results.
  void AddTopResult(R<KXTop1Item> const& item);
  void AddTopResults(KXTList<R<KXTop1Item>> const& items);
  void RemoveTopResult() { _results.RemoveAll(); }
  bool IsInResult(R<KXTop1Item> const& item) const;
  /// Removes from the inputs every item that is also a result.
  void RemoveTopInputInResult();

  int GetNewTopTag() const { return _newTopTag; }
  /// Appends the existing items made since the operator started, of that
  /// dimension (0 to 3) or of that topology type.
  void TopCreated(KXTList<R<KXTop1Item>>& list, int dim) const;
  void TopCreatedOfType(KXTList<R<KXTop1Item>>& list, KXTop1Item::TopType type) const;

  /// count >= 0: exactly that many inputs ("CheckInputs.NotEnougthElements",
  /// "CheckInputs.TooMuchElements"); -1: any number. Every input must exist
  /// and pass the kernel checker ("KXGMTopOpe.CheckInputs.InvalidTopology").
  [[nodiscard]] int CheckInputs(int count);
  int GetDisplayError() const;

  /// Deletes the items made by the run that have no container: faces,
  /// shells, wires, edges, vertices.
  void CleanResult();
  /// Deletes the items made by the run that belong to no result or input solid.
  void CleanTopItemsNotInResults();
  /// Deletes the wires, edges and vertices made by the run that no face made
  /// by the run uses.
  void CleanFaceResult();

  /// Runs the operator once (later calls answer the first run's code). A
  /// failed run hands out no result. With the remove-input option the inputs
  /// that are not results are deleted after a successful run.
  [[nodiscard]] int Run();
  bool HasRun() const { return _hasRun; }
  int GetRunCode() const { return _runCode; }
  /// Runs the operator when it has not run yet, then the results.
  KXTList<R<KXTop1Item>> const& GetResults();
  R<KXTop1Item> GetResult();
  /// The solid results as a new solid set, the only result when it is a
  /// solid set, otherwise null.
  R<KXTop1SolidSet> GetResultsInSet();
  R<KXTop1SolidSet> GetResultInSet();

 protected:
  /// The operator's own run, chosen by class-type name; 1 for a name
  /// without a run.
  int _RunByName();
  /// Writes the inputs (before) or the results (after) as .kxt files when
  /// the save option is set.
  void _Save(char const* stage) const;
  /// The suffix of saved file names for the operator, or null.
  virtual char const* _SaveSuffix() const { return nullptr; }
  /// Deletes an item the operator no longer needs (one the run made, or an
  /// input the caller asked to remove), leaving the thread's error list as
  /// it was. An item another item still uses stays.
  void _DeleteWorkItem(R<KXTop1Item> const& item);
  /// Simplifies the items the run made (faces or solids) in place with the
  /// simplification operator: its result.
  [[nodiscard]] int _SimplifyMade(KXTList<R<KXTop1Item>> const& items);

  R<KXGMFactory> _factory;
  KXTList<R<KXTop1Item>> _inputs;
  KXTList<R<KXTop1Item>> _results;
  short _removeInput = 0;
  short _debugOption = 0;
  short _saveOption = 0;
  int _newTopTag = 0;
  bool _hasRun = false;
  int _runCode = 0;
};
