// spdlog and fmt header-only, in a translation unit of their own.
#include "spdlog_sink.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "bench_record.h"

namespace TaquilBench {

namespace {

class SpdlogSink : public RecordSink {
public:
    explicit SpdlogSink(std::shared_ptr<spdlog::logger> logger) : logger_(std::move(logger)) {
        // Taquil's header: local time with milliseconds, level, channel,
        // source base name and line, thread id.
        logger_->set_pattern("[%Y-%m-%dT%H:%M:%S:%e %l %n %s:%#] tid:%t, %v");
        logger_->set_level(spdlog::level::info);
        logger_->flush_on(spdlog::level::trace);
    }

    void Write(int i) override {
        logger_->log(spdlog::source_loc{kSourceFile, kSourceLine, "Write"}, spdlog::level::info,
                     "req {} from {} in {} us", i, kPeer, kMicros);
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeSpdlogSink(const std::string& path, bool thread_safe) {
    std::shared_ptr<spdlog::sinks::sink> sink;
    if (thread_safe) {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
    } else {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
    }
    return std::make_unique<SpdlogSink>(std::make_shared<spdlog::logger>(kChannelName, std::move(sink)));
}

}  // namespace TaquilBench
