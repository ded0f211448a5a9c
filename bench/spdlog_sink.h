// spdlog with a flush after every record, the nearest thing to Taquil's
// promise that it offers: a basic file sink, the same header fields.
#pragma once

#include <memory>
#include <string>

#include "record_sink.h"

namespace TaquilBench {

// A sink writing to `path` through a logger of its own, thread-safe or
// not; null when the benchmark was built without spdlog.
std::unique_ptr<RecordSink> MakeSpdlogSink(const std::string& path, bool thread_safe, Message message);

}  // namespace TaquilBench
