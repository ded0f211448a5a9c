#include "formatter_sink.h"

#include <cstdio>

namespace TaquilBench {

namespace {

constexpr size_t kLineBufferSize = 4096;
// What a header and thread part take of the line, as in Taquil's lines.
constexpr size_t kHeaderBytes = 72;

// The text is kept where the compiler cannot drop the call.
volatile char g_last;

}  // namespace

BoundedFormatter MsvcrtFormatter() { return _vsnprintf; }
BoundedFormatter MingwFormatter() { return __mingw_vsnprintf; }

void FormatterSink::Write(int i) {
    if (floating_) {
        Format(kFloatMessageFormat, i * 0.125, i * 1024.5, i / 7.0);
    } else {
        FormatRecord(*this, message_, i);
    }
}

void FormatterSink::Format(const char* format, ...) {
    char line[kLineBufferSize];
    va_list args;
    va_start(args, format);
    // Room for the message and its NUL, as the DLL gives its formatter.
    const int produced = formatter_(line + kHeaderBytes, kLineBufferSize - kHeaderBytes - 4, format, args);
    va_end(args);
    g_last = produced > 0 ? line[kHeaderBytes + produced - 1] : 0;
}

}  // namespace TaquilBench
