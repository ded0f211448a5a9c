// Records written into one channel of Taquil.dll through a Log export, as
// a host calls it: stdcall, with a va_list started by the caller.
#pragma once

#include <memory>
#include <string>

#include "record_sink.h"
#include "support/taquil_dll.h"

namespace TaquilBench {

using TaquilTest::LogFn;
using TaquilTest::TaquilDll;

constexpr int kInfo = 4;
constexpr int kDebug = 6;
// A size in KiB that works out to 0 bytes: the channel has no size limit.
constexpr int kNoSizeLimitKb = 4194304;

// Loads the DLL at `path`; throws when it or one of its exports is missing.
std::unique_ptr<TaquilDll> LoadTaquil(const std::string& path);

class TaquilSink : public RecordSink {
public:
    TaquilSink(LogFn log, std::string channel, Message message)
        : log_(log), channel_(std::move(channel)), message_(message) {}

    void Write(int i) override;

    // For FormatRecord.
    void Format(const char* format, ...);

private:
    LogFn log_;
    std::string channel_;
    Message message_;
};

}  // namespace TaquilBench
