// Head of line: the time of each short record on a channel, alone and while
// another thread writes 1 MiB messages into the same channel. A record that
// waits for another thread's formatting shows here, not in a throughput row.
#pragma once

#include <string>

#include "support/taquil_dll.h"

namespace TaquilBench {

struct HeadOfLineFigures {
    int records = 0;  // short records timed, each way
    double alone_median_us = 0;
    double alone_p99_us = 0;
    double beside_median_us = 0;
    double beside_p99_us = 0;
    int long_records = 0;  // 1 MiB messages written meanwhile
};

// Times short records on a new channel of `dll` in `folder`, in `rounds`
// rounds, each first alone and then beside the writer of long messages.
HeadOfLineFigures MeasureHeadOfLine(TaquilTest::TaquilDll& dll, const std::string& folder, int rounds);

}  // namespace TaquilBench
