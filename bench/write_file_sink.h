// The limit of a synchronous logger that writes each record with one call:
// that call alone, one WriteFile of a line made beforehand, the same bytes
// as the record's line.
#pragma once

#include <windows.h>

#include <string>

#include "record_sink.h"

namespace TaquilBench {

class WriteFileSink : public RecordSink {
public:
    WriteFileSink(const std::string& path, std::string line);
    ~WriteFileSink() override;
    WriteFileSink(const WriteFileSink&) = delete;
    WriteFileSink& operator=(const WriteFileSink&) = delete;

    void Write(int i) override;

private:
    HANDLE file_;
    std::string line_;
};

}  // namespace TaquilBench
