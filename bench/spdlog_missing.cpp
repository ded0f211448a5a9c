// Built in place of spdlog_sink.cpp when spdlog's headers were not found.
#include "spdlog_sink.h"

namespace TaquilBench {

std::unique_ptr<RecordSink> MakeSpdlogSink(const std::string&, bool, Message) { return nullptr; }

}  // namespace TaquilBench
