// spdlog and fmt header-only, in a translation unit of their own.
#include "spdlog_sink.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "bench_record.h"

namespace TaquilBench {

namespace {

class SpdlogSink : public RecordSink {
public:
    SpdlogSink(std::shared_ptr<spdlog::logger> logger, Message message)
        : logger_(std::move(logger)), message_(message) {
        // Taquil's header: local time with milliseconds, level, channel,
        // source base name and line, thread id.
        logger_->set_pattern("[%Y-%m-%dT%H:%M:%S:%e %l %n %s:%#] tid:%t, %v");
        logger_->set_level(spdlog::level::info);
        logger_->flush_on(spdlog::level::trace);
    }

    // The same messages in fmt's spelling; the pattern adds the line end.
    void Write(int i) override {
        const spdlog::source_loc source{kSourceFile, kSourceLine, "Write"};
        if (message_ == Message::kThree) {
            logger_->log(source, spdlog::level::info, "req {} from {} in {} us", RequestNumber(i), kPeer, kMicros);
        } else {
            logger_->log(source, spdlog::level::info, "req {} from {}:{} in {:6} us, {} of {} bytes, status {:x}",
                         RequestNumber(i), kPeer, kPort, kMicros, kBytesDone, kBytesTotal, kStatus);
        }
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
    Message message_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeSpdlogSink(const std::string& path, bool thread_safe, Message message) {
    std::shared_ptr<spdlog::sinks::sink> sink;
    if (thread_safe) {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
    } else {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
    }
    return std::make_unique<SpdlogSink>(std::make_shared<spdlog::logger>(kChannelName, std::move(sink)),
                                        message);
}

}  // namespace TaquilBench
