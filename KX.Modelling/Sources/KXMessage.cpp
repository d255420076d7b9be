#include "KXMessage.h"

KXTList<KXMessage> KXMessage::_messages;

KXMessage* KXMessage::AddMessage(Type type, char const* key) {
  KXMessage* message = _messages.Add();
  message->_type = type;
  message->_key = KXString::ConvertCP(key ? key : "", KXCP_UTF8);
  return message;
}

void KXMessage::Reset() { _messages.RemoveAll(); }
