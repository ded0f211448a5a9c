// One way of writing the benchmark's record: one WriteFile of a ready line,
// the floor loop, Taquil.dll through its exports, or spdlog. Every sink
// writes the same line for the same message.
#pragma once

#include <cstdint>

namespace TaquilBench {

// The record's message: three conversions, or seven (integers, a string, a
// width); three whose last is a `%.2f` or a `%p`, which the library leaves
// to msvcrt; or three in a message of 64 bytes. Every argument has the same
// number of digits in every record, so that all lines of a message have one
// length and one WriteFile of a ready line writes the same bytes.
enum class Message { kThree, kSeven, kFixed, kPointer, kSixtyFour };

constexpr const char* kThreeFormat = "req %d from %s in %d us\n";
constexpr const char* kSevenFormat = "req %d from %s:%u in %6d us, %d of %u bytes, status %x\n";
constexpr const char* kFixedFormat = "req %d from %s in %.2f ms\n";
constexpr const char* kPointerFormat = "req %d from %s at %p\n";
constexpr const char* kSixtyFourFormat = "req %d from %s in %d us, queue drained, workers idle.\n";
constexpr const char* kPeer = "10.0.0.7";
constexpr unsigned kPort = 8080;
constexpr int kMicros = 412;
constexpr int kBytesDone = 1536;
constexpr unsigned kBytesTotal = 4096;
constexpr unsigned kStatus = 0x1f4;
constexpr double kMillis = 0.41;
// A pointer that every formatter writes with the same digits.
inline const void* Connection() { return reinterpret_cast<const void*>(static_cast<uintptr_t>(0x00A1B2C3)); }

// Record i's request number: always five digits.
constexpr int RequestNumber(int i) { return 10000 + i % 90000; }

// Calls `sink.Format(format, ...)` with record i's message and arguments.
template <typename Sink>
void FormatRecord(Sink& sink, Message message, int i) {
    switch (message) {
    case Message::kThree:
        sink.Format(kThreeFormat, RequestNumber(i), kPeer, kMicros);
        break;
    case Message::kSeven:
        sink.Format(kSevenFormat, RequestNumber(i), kPeer, kPort, kMicros, kBytesDone, kBytesTotal, kStatus);
        break;
    case Message::kFixed:
        sink.Format(kFixedFormat, RequestNumber(i), kPeer, kMillis);
        break;
    case Message::kPointer:
        sink.Format(kPointerFormat, RequestNumber(i), kPeer, Connection());
        break;
    case Message::kSixtyFour:
        sink.Format(kSixtyFourFormat, RequestNumber(i), kPeer, kMicros);
        break;
    }
}

inline const char* MessageName(Message message) {
    switch (message) {
    case Message::kThree:
        return "3 conversions";
    case Message::kSeven:
        return "7 conversions";
    case Message::kFixed:
        return "%.2f";
    case Message::kPointer:
        return "%p";
    case Message::kSixtyFour:
        return "64 bytes";
    }
    return "";
}

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes record number `i`; called from one thread, or from several
    // when the sink is thread-safe.
    virtual void Write(int i) = 0;
};

}  // namespace TaquilBench
