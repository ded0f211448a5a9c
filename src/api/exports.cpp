// The exported functions: argument checks, the registry, the channel.
// The library is built without exceptions: nothing it calls throws, and a
// failure to allocate is a null pointer, answered with TAQUIL_NO_CHANNEL
// or a dropped record.
#include "api/channel_registry.h"
#include "taquil.h"

using Taquil::ChannelRegistry;
using Taquil::LogChannel;

namespace {

// The arguments in the order of the channel's WriteRecord.
int Log(int32_t severity, const char* source_file, int line, const char* name, const char* format,
        va_list args) noexcept {
    if (name == nullptr || format == nullptr) return TAQUIL_NULL_ARGUMENT;
    LogChannel* channel = ChannelRegistry::Instance().GetChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    // The writer's own first test, made here so that a filtered record
    // costs no call into it.
    if (severity > channel->Level()) return TAQUIL_OK;
    channel->WriteRecord(severity, source_file, line, name, format, args);
    return TAQUIL_OK;
}

// What every setter that takes a channel name does with it: `set(channel)`
// for channel `name`, created when it is new, or for every existing
// channel when `name` is null.
template <typename Set>
int SetChannels(const char* name, Set set) noexcept {
    ChannelRegistry& registry = ChannelRegistry::Instance();
    if (name == nullptr) {
        registry.ForEachChannel(set);
        return TAQUIL_OK;
    }
    LogChannel* channel = registry.GetChannel(name);
    if (channel == nullptr) return TAQUIL_NO_CHANNEL;
    set(*channel);
    return TAQUIL_OK;
}

}  // namespace

extern "C" {

// A null name is refused: a path names the files of one channel.
int TAQUIL_CALL TAQUIL_SetPrintOptions(const char* name, const char* path, int size_kb) {
    if (name == nullptr) return TAQUIL_NULL_ARGUMENT;
    return SetChannels(name, [path, size_kb](LogChannel& channel) { channel.SetPrintOptions(path, size_kb); });
}

int TAQUIL_CALL TAQUIL_EnableConciseMode(const char* name, int enable) {
    const uint8_t value = static_cast<uint8_t>(enable & 0xFF);
    return SetChannels(name, [value](LogChannel& channel) { channel.SetConciseMode(value); });
}

int TAQUIL_CALL TAQUIL_SetLogLevel(const char* name, int level) {
    return SetChannels(name, [level](LogChannel& channel) { channel.SetLevel(level); });
}

int TAQUIL_CALL TAQUIL_SetFileOptions(const char* name, int backups, int naming) {
    return SetChannels(name, [backups, naming](LogChannel& channel) { channel.SetFileOptions(backups, naming); });
}

// Checked before any channel is looked up, so that a refused option creates
// no channel and, for a null name, changes none.
int TAQUIL_CALL TAQUIL_SetChannelOption(const char* name, int option, int value) {
    if (!LogChannel::AcceptsOption(option, value)) return TAQUIL_BAD_OPTION;
    return SetChannels(name, [option, value](LogChannel& channel) { channel.SetOption(option, value); });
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
