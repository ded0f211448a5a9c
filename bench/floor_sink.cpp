/*
 * Each record becomes one line in a fixed buffer and goes out with one unlocked WriteFile. Write
 * runs FormatRecord, which calls back into Format to fill line_ and used, and then hands those
 * bytes to the file. Line takes the same path through an object without a file and returns the
 * text. Since buffer and length belong to the object, threads need a sink each.
 */
#include "floor_sink.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "bench_record.h"

namespace TaquilBench {

HANDLE OpenForAppend(const std::string& path) {
    // OPEN_ALWAYS keeps the content of an existing file, so the pointer is moved to its end once;
    // later writes advance it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    SetFilePointer(file, 0, nullptr, FILE_END);
    return file;
}

FloorSink::FloorSink(const std::string& path, Message message) : file_(OpenForAppend(path)), message_(message) {}

FloorSink::~FloorSink() {
    // An object built by Line has no handle to close.
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void FloorSink::Write(int i) {
    FormatRecord(*this, message_, i);
    DWORD written = 0;
    WriteFile(file_, line_, static_cast<DWORD>(used), &written, nullptr);
}

std::string FloorSink::Line(Message message, int i) {
    FloorSink builder;
    builder.message_ = message;
    FormatRecord(builder, message, i);
    return std::string(builder.line_, static_cast<size_t>(builder.used));
}

FloorSink::FloorSink() : file_(INVALID_HANDLE_VALUE), message_(Message::kSeven) {}

void FloorSink::Format(const char* format, ...) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    const int header = std::snprintf(line_, sizeof line_, "[%04d-%02d-%02dT%02d:%02d:%02d:%03d %s %s %s:%d] tid:%d, ",
                                     t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                                     "info ", kChannelName, kSourceBaseName, kSourceLine,
                                     static_cast<int>(GetCurrentThreadId()));
    va_list args;
    va_start(args, format);
    // A %p is written in msvcrt's digits, as the DLL writes it; MinGW's
    // vsnprintf would write it otherwise.
    const int message = message_ == Message::kPointer ? _vsnprintf(line_ + header, sizeof line_ - header, format, args)
                                                      : std::vsnprintf(line_ + header, sizeof line_ - header, format, args);
    va_end(args);
    // The count leaves out the NUL, so WriteFile sends text alone.
    used = header + message;
}

}  // namespace TaquilBench
