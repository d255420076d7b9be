#pragma once
// The process tick clock.

#include "KXTypes.h"

/// Milliseconds of a monotonic clock counted from process start. The value
/// wraps after 49 days: compare ticks by the difference (b - a), never by <.
KXUInteger GetTickCount();
