#pragma once
// KXMessage: a typed, keyed message that layout and pricing code adds while
// a document updates and that the user interface reads to say what went
// wrong. Messages accumulate in one process-wide list, in the order added,
// until Reset (which the document's update calls first). Main thread only.

#include "KXStringFormater.h"
#include "KXTList.h"

class KXMessage : public KXStringFormater {
 public:
  typedef KXInteger Type;

  Type GetMessageType() const { return _type; }
  KXString const& GetKey() const { return _key; }

  /// Appends a message of the type with the key (8-bit text read as UTF-8)
  /// and returns it, for the caller to add arguments with "<<".
  static KXMessage* AddMessage(Type type, char const* key);
  /// Empties the list; it keeps its storage.
  static void Reset();

  static KXTList<KXMessage> _messages;

 private:
  Type _type = 0;
  KXString _key;
};
