// The exported functions: argument checks, the registry, the channel.
// The library is built without exceptions: nothing it calls throws, and a
// failure to allocate is a null pointer, answered with TAQUIL_NO_CHANNEL
// or a dropped record.
#include "api/channel_registry.h"
#include "taquil.h"

using Taquil::ChannelRegistry;
using Taquil::LogChannel;

namespace {

// The channel for a name, or null when it cannot be allocated; the caller
// answers TAQUIL_NO_CHANNEL.
LogChannel* FindChannel(const char* name) noexcept {
    return ChannelRegistry::Instance().GetChannel(name);
}

// The arguments in the order of the channel's WriteRecord.
int Log(int32_t severity, const char* source_file, int line, const char* name, const char* format,
        va_list args) noexcept {
    if (name == nullptr || format == nullptr) return TAQUIL_NULL_ARGUMENT;
    LogChannel* channel = FindChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    // The writer's own first test, made here so that a filtered record
    // costs no call into it.
    if (severity > channel->Level()) return TAQUIL_OK;
    channel->WriteRecord(severity, source_file, line, name, format, args);
    return TAQUIL_OK;
}

}  // namespace

extern "C" {

int TAQUIL_CALL TAQUIL_SetPrintOptions(const char* name, const char* path, int size_kb) {
    if (name == nullptr) return TAQUIL_NULL_ARGUMENT;
    LogChannel* channel = FindChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    channel->SetPrintOptions(path, size_kb);
    return TAQUIL_OK;
}

int TAQUIL_CALL TAQUIL_EnableConciseMode(const char* name, int enable) {
    const uint8_t value = static_cast<uint8_t>(enable & 0xFF);
    if (name == nullptr) {
        ChannelRegistry::Instance().EnableConciseModeAll(value);
        return TAQUIL_OK;
    }
    LogChannel* channel = FindChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    channel->SetConciseMode(value);
    return TAQUIL_OK;
}

int TAQUIL_CALL TAQUIL_SetLogLevel(const char* name, int level) {
    if (name == nullptr) {
        ChannelRegistry::Instance().SetLogLevelAll(level);
        return TAQUIL_OK;
    }
    LogChannel* channel = FindChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    channel->SetLevel(level);
    return TAQUIL_OK;
}

int TAQUIL_CALL TAQUIL_SetFileOptions(const char* name, int backups, int naming) {
    if (name == nullptr) {
        ChannelRegistry::Instance().SetFileOptionsAll(backups, naming);
        return TAQUIL_OK;
    }
    LogChannel* channel = FindChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    channel->SetFileOptions(backups, naming);
    return TAQUIL_OK;
}

int TAQUIL_CALL TAQUIL_LogDebug(const char* name, const char* source_file, int line,
                                const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_DEBUG, source_file, line, name, format, args);
}

int TAQUIL_CALL TAQUIL_LogTrace(const char* name, const char* source_file, int line,
                                const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_TRACE, source_file, line, name, format, args);
}

int TAQUIL_CALL TAQUIL_LogInfo(const char* name, const char* source_file, int line,
                               const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_INFO, source_file, line, name, format, args);
}

int TAQUIL_CALL TAQUIL_LogWarn(const char* name, const char* source_file, int line,
                               const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_WARN, source_file, line, name, format, args);
}

int TAQUIL_CALL TAQUIL_LogError(const char* name, const char* source_file, int line,
                                const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_ERROR, source_file, line, name, format, args);
}

int TAQUIL_CALL TAQUIL_LogFatal(const char* name, const char* source_file, int line,
                                const char* format, va_list args) {
    return Log(TAQUIL_LEVEL_FATAL, source_file, line, name, format, args);
}

}  // extern "C"
