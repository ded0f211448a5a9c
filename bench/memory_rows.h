// The memory a channel takes: a copy of Taquil.dll of its own is given
// 10,000 channels with 40-character paths, and the process's committed
// private pages (a VirtualQuery walk: Wine reports no PrivateUsage) and its
// heaps' blocks in use (HeapWalk) are counted before and after.
#pragma once

#include <string>

namespace TaquilBench {

struct MemoryFigures {
    int channels = 0;
    int path_characters = 0;
    double committed_per_channel = 0;  // committed private bytes
    double heap_per_channel = 0;       // heap bytes in use
    int written_channels = 0;          // of them, given one record each
    double committed_per_first_record = 0;
    double heap_per_first_record = 0;
};

MemoryFigures MeasureChannelMemory(const std::string& dll_path, const std::string& temp);

}  // namespace TaquilBench
