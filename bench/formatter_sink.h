// A record's message formatted alone, into a line buffer after the room a
// header takes, by one of the two formatters a message could go through:
// msvcrt's _vsnprintf, which Taquil.dll's messages fall back to, or MinGW's
// own C99 formatter, which the toolchain links in for vsnprintf. Nothing is
// written: the rows show what the formatter alone costs.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "record_sink.h"

namespace TaquilBench {

using BoundedFormatter = int(__cdecl*)(char* out, size_t count, const char* format, va_list args);

// The two formatters, as the DLL calls them.
BoundedFormatter MsvcrtFormatter();
BoundedFormatter MingwFormatter();

// A message with floating-point conversions, where the two differ most.
constexpr const char* kFloatMessageFormat = "took %.3f ms, %e bytes/s, load %g\n";

class FormatterSink : public RecordSink {
public:
    // The record's message, or with `floating` the floating-point one.
    FormatterSink(BoundedFormatter formatter, Message message, bool floating)
        : formatter_(formatter), message_(message), floating_(floating) {}

    void Write(int i) override;

    // For FormatRecord.
    void Format(const char* format, ...);

private:
    BoundedFormatter formatter_;
    Message message_;
    bool floating_;
};

}  // namespace TaquilBench
