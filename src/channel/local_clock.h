// Where the record writer reads the local time. Tests pass a clock of their
// own to give the writer a date, a change of day or midnight.
#pragma once

#include "channel/line_format.h"

namespace Taquil {

using LocalClock = void (*)(LocalTime& now);

// The system's local clock (GetLocalTime).
void ReadSystemLocalTime(LocalTime& now);

}  // namespace Taquil
