// The floor: the least a synchronous logger can do per record. The same
// header through snprintf (with GetLocalTime and GetCurrentThreadId), the
// message through vsnprintf, one WriteFile; no lock, no size check.
#pragma once

#include <windows.h>

#include <string>

#include "record_sink.h"

namespace TaquilBench {

class FloorSink : public RecordSink {
public:
    explicit FloorSink(const std::string& path);
    ~FloorSink() override;
    FloorSink(const FloorSink&) = delete;
    FloorSink& operator=(const FloorSink&) = delete;

    void Write(int i) override;

private:
    void Format(const char* format, ...);

    HANDLE file_;
};

}  // namespace TaquilBench
