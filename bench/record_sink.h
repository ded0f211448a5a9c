// One way of writing the benchmark's record: the floor loop, Taquil.dll
// through its exports, or spdlog. Every sink writes the same line.
#pragma once

namespace TaquilBench {

// The record's message, about 100 bytes with Taquil's header and thread
// part, so that the default 20 KiB limit rotates every 200 records.
constexpr const char* kMessageFormat = "req %d from %s in %d us\n";
constexpr const char* kPeer = "10.0.0.7";
constexpr int kMicros = 412;

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes record number `i`; called from one thread, or from several
    // when the sink is thread-safe.
    virtual void Write(int i) = 0;
};

}  // namespace TaquilBench
