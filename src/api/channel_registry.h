// The process-wide table from channel name to channel. Entries are only
// ever added; channels live until the process ends.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "channel/log_channel.h"

namespace Taquil {

class ChannelRegistry {
public:
    // The registry, created on first use; its teardown is registered then.
    static ChannelRegistry& Instance();

    // The channel for `name` (not null), created with default settings when
    // the name is new. Names are compared byte for byte.
    LogChannel* GetChannel(const char* name);

    void SetLogLevelAll(int32_t level);
    void EnableConciseModeAll(uint8_t enable);

    size_t ChannelCount();

    ChannelRegistry() = default;
    ~ChannelRegistry();
    ChannelRegistry(const ChannelRegistry&) = delete;
    ChannelRegistry& operator=(const ChannelRegistry&) = delete;

private:
    struct Entry {
        std::unique_ptr<char[]> name;  // the key's bytes; the key views them
        LogChannel* channel;
    };

    // Keyed by a view of the entry's own copy of the name, so that a lookup
    // needs no copy and no allocation.
    std::unordered_map<std::string_view, Entry> channels;
    std::recursive_mutex registry_lock;
};

}  // namespace Taquil
