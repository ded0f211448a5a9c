/*
 * Loads the DLL or throws with its error text, and turns each record into a Log call: Write passes
 * the sink to FormatRecord, and Format wraps the arguments in a va_list.
 */
#include "taquil_sink.h"

#include <cstdarg>
#include <stdexcept>

#include "bench_record.h"

namespace TaquilBench {

std::unique_ptr<TaquilDll> LoadTaquil(const std::string& path) {
    auto dll = std::make_unique<TaquilDll>(path.c_str());
    if (!dll->ok()) throw std::runtime_error("cannot load " + path + ": " + dll->error());
    return dll;
}

void TaquilSink::Write(int i) { FormatRecord(*this, message_, i); }

void TaquilSink::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_(channel_.c_str(), kSourceFile, kSourceLine, format, args);
    va_end(args);
}

}  // namespace TaquilBench
