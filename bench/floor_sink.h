// The floor: what a plain synchronous logger does per record. The same
// header through snprintf (with GetLocalTime and GetCurrentThreadId), the
// message through vsnprintf, one WriteFile; no lock, no size check.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "record_sink.h"

namespace TaquilBench {

// Opens `path` for appending as Taquil does; throws when it cannot.
HANDLE OpenForAppend(const std::string& path);

class FloorSink : public RecordSink {
public:
    FloorSink(const std::string& path, Message message);
    ~FloorSink() override;
    FloorSink(const FloorSink&) = delete;
    FloorSink& operator=(const FloorSink&) = delete;

    void Write(int i) override;

    // Record i's line as this thread would write it now, as Taquil writes
    // it: header, thread part, message.
    static std::string Line(Message message, int i);

    // For FormatRecord: the header and the message into line_.
    void Format(const char* format, ...);

private:
    static constexpr size_t kLineBufferSize = 4096;

    // Builds lines only: no file.
    FloorSink();

    HANDLE file_;
    Message message_;
    char line_[kLineBufferSize];
    int used = 0;
};

}  // namespace TaquilBench
