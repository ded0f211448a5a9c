// One way of writing the benchmark's record: one WriteFile of a ready line,
// the floor loop, Taquil.dll through its exports, or spdlog. Every sink
// writes the same line for the same message.
#pragma once

namespace TaquilBench {

// The record's message: three conversions, or seven (integers, a string, a
// width). Every argument has the same number of digits in every record, so
// that all lines of a message have one length and one WriteFile of a ready
// line writes the same bytes.
enum class Message { kThree, kSeven };

constexpr const char* kThreeFormat = "req %d from %s in %d us\n";
constexpr const char* kSevenFormat = "req %d from %s:%u in %6d us, %d of %u bytes, status %x\n";
constexpr const char* kPeer = "10.0.0.7";
constexpr unsigned kPort = 8080;
constexpr int kMicros = 412;
constexpr int kBytesDone = 1536;
constexpr unsigned kBytesTotal = 4096;
constexpr unsigned kStatus = 0x1f4;

// Record i's request number: always five digits.
constexpr int RequestNumber(int i) { return 10000 + i % 90000; }

// Calls `sink.Format(format, ...)` with record i's message and arguments.
template <typename Sink>
void FormatRecord(Sink& sink, Message message, int i) {
    if (message == Message::kThree) {
        sink.Format(kThreeFormat, RequestNumber(i), kPeer, kMicros);
    } else {
        sink.Format(kSevenFormat, RequestNumber(i), kPeer, kPort, kMicros, kBytesDone, kBytesTotal, kStatus);
    }
}

inline const char* MessageName(Message message) {
    return message == Message::kThree ? "3 conversions" : "7 conversions";
}

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes record number `i`; called from one thread, or from several
    // when the sink is thread-safe.
    virtual void Write(int i) = 0;
};

}  // namespace TaquilBench
