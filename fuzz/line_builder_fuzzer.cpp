// libFuzzer target: one record's line built from fuzzed time, severity,
// names, thread id and message into a line buffer of exactly its size.
// The line must stay within its 4093 bytes, be terminated, and be the line
// that printf would make with the names cut to leave the line room for the
// thread part and a line end, itself cut at the line; a message cut there
// keeps the line end of its full text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "line/line_format.h"
#include "line/message_text.h"
#include "support/crt_formatter_model.h"

namespace {

using Taquil::kLineBufferSize;
using Taquil::kLineCapacity;

size_t Message(char* out, size_t room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t kept = Taquil::FormatMessageText(out, room, format, args, TaquilTest::kCrtModel);
    va_end(args);
    return kept;
}

std::string Unbounded(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    va_end(again);
    va_end(args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The message as a format of its own: every '%' doubled, so that the
// formatter must give back the text itself.
std::string EscapePercent(const std::string& text) {
    std::string format;
    for (char c : text) {
        format += c;
        if (c == '%') format += '%';
    }
    return format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Taquil::LocalTime time;
    time.year = input.ConsumeIntegral<int32_t>();
    time.month = input.ConsumeIntegral<int32_t>();
    time.day = input.ConsumeIntegral<int32_t>();
    time.hour = input.ConsumeIntegral<int32_t>();
    time.minute = input.ConsumeIntegral<int32_t>();
    time.second = input.ConsumeIntegral<int32_t>();
    time.millisecond = input.ConsumeIntegral<int32_t>();
    const int32_t severity = input.ConsumeIntegral<int32_t>();
    const int32_t line = input.ConsumeIntegral<int32_t>();
    const int32_t thread_id = input.ConsumeIntegral<int32_t>();
    const bool message_is_format = input.ConsumeBool();
    // Names grow past the line by repetition, so short inputs reach the cut.
    const size_t repeat = input.ConsumeIntegralInRange<size_t>(1, 600);
    std::string name;
    const std::string name_part = input.ConsumeRandomLengthString(64);
    for (size_t i = 0; i < repeat; ++i) name += name_part;
    const std::string source = input.ConsumeRandomLengthString(256);
    const std::string message = input.ConsumeRemainingBytesAsString();
    const std::string message_text = message.c_str();  // up to its first NUL, as a C caller gives it

    std::unique_ptr<char[]> text(new char[kLineBufferSize]);
    const char* base = Taquil::SourceBaseName(source.c_str());
    size_t used = Taquil::FormatHeader(text.get(), kLineCapacity, time, severity, name.c_str(), base, line);
    if (used > kLineCapacity) std::abort();
    used += Taquil::FormatThreadPart(text.get() + used, kLineCapacity - used, thread_id);
    if (used > kLineCapacity) std::abort();
    const size_t room = kLineCapacity - used;
    const size_t kept = message_is_format
                            ? Message(text.get() + used, room, EscapePercent(message_text).c_str())
                            : Message(text.get() + used, room, "%s", message_text.c_str());
    if (kept > room || text[used + kept] != '\0') std::abort();
    used += kept;

    // The header as printf makes it, with the names cut to leave the line
    // room for the thread part and a line end: each name keeps at least
    // half the names' room unless the other needs less.
    const std::string stamp = Unbounded("[%04d-%02d-%02dT%02d:%02d:%02d:%03d %s ", time.year, time.month, time.day,
                                        time.hour, time.minute, time.second, time.millisecond,
                                        Taquil::LevelName(severity));
    const std::string tail = Unbounded(":%d] ", line);
    const size_t header_room = kLineCapacity - Taquil::kHeaderReserve;
    const size_t names_room = header_room - stamp.size() - 1 - tail.size();
    size_t name_kept = std::strlen(name.c_str());
    size_t source_kept = std::strlen(base);
    if (name_kept + source_kept > names_room) {
        const size_t half = names_room / 2;
        if (name_kept <= half) {
            source_kept = names_room - name_kept;
        } else if (source_kept <= names_room - half) {
            name_kept = names_room - source_kept;
        } else {
            name_kept = names_room - half;
            source_kept = half;
        }
    }
    std::string expected = stamp + name.substr(0, name_kept) + " " + std::string(base, source_kept) + tail;
    if (thread_id > 0) expected += Unbounded("tid:%d, ", thread_id);
    expected += message_text;
    if (expected.size() > kLineCapacity) {
        expected.resize(kLineCapacity);
        // The message is the text itself either way: its line end stays.
        const std::string& full = message_text;
        const size_t end = full.size() >= 2 && full.compare(full.size() - 2, 2, "\r\n") == 0 ? 2
                           : !full.empty() && full.back() == '\n'                         ? 1
                                                                                           : 0;
        const size_t copied = end < room ? end : room;
        expected.replace(kLineCapacity - copied, copied, full.substr(full.size() - copied));
    }
    if (expected != std::string(text.get(), used)) std::abort();
    return 0;
}
