#include "KXUICommand.h"

#include <atomic>

namespace {

std::atomic<int> gDevStage{0};

}  // namespace

int KXUICommand::GetDevStage() { return gDevStage.load(); }

void KXUICommand::SetDevStage(int devStage) { gDevStage.store(devStage); }
