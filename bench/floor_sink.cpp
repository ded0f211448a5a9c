#include "floor_sink.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "bench_record.h"

namespace TaquilBench {

namespace {

constexpr size_t kLineBufferSize = 4096;

}  // namespace

FloorSink::FloorSink(const std::string& path) {
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    SetFilePointer(file_, 0, nullptr, FILE_END);
}

FloorSink::~FloorSink() { CloseHandle(file_); }

void FloorSink::Write(int i) { Format(kMessageFormat, i, kPeer, kMicros); }

void FloorSink::Format(const char* format, ...) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char line[kLineBufferSize];
    int used = std::snprintf(line, sizeof line, "[%04d-%02d-%02dT%02d:%02d:%02d:%03d %s %s %s:%d] tid:%d, ",
                             t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                             "info ", kChannelName, kSourceBaseName, kSourceLine,
                             static_cast<int>(GetCurrentThreadId()));
    va_list args;
    va_start(args, format);
    int message = std::vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    DWORD written = 0;
    WriteFile(file_, line, static_cast<DWORD>(used + message), &written, nullptr);
}

}  // namespace TaquilBench
