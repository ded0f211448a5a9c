// What every sink puts into the header: the same channel, source file and
// line, so that the lines of all sinks have the same length.
#pragma once

namespace TaquilBench {

constexpr const char* kChannelName = "bench";
constexpr const char* kSourceFile = "C:\\src\\host\\bench_host.cpp";
constexpr const char* kSourceBaseName = "bench_host.cpp";
constexpr int kSourceLine = 123;

}  // namespace TaquilBench
