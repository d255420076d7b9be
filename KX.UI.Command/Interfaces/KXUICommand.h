#pragma once
// KXUICommand: the base of the application's commands. Here it holds the
// development-stage switch, which decides whether formats and tools meant
// for the program's developers are offered (a save dialog lists a format
// whose streamer's IsDevStage answers non-zero only in that stage).

class KXUICommand {
 public:
  /// Non-zero when the application runs in its development stage; 0 until
  /// the shell sets it.
  static int GetDevStage();
  static void SetDevStage(int devStage);
};
