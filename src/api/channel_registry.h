// The process-wide table from channel name to channel. Entries are only
// ever added; channels live until the process ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/name_cache.h"
#include "channel/log_channel.h"

namespace Taquil {

class ChannelRegistry {
public:
    // The registry, created on first use; its teardown is registered then.
    static ChannelRegistry& Instance();

    // The channel for `name` (not null), created with default settings when
    // the name is new. Names are compared byte for byte. Inline, so that a
    // cached name costs the host's call no further one but the comparison.
    LogChannel* GetChannel(const char* name) {
        if (LogChannel* cached = cache_.Find(name)) return cached;
        return LookUp(name);
    }

    void SetLogLevelAll(int32_t level);
    void EnableConciseModeAll(uint8_t enable);

    size_t ChannelCount();

    ChannelRegistry();
    ~ChannelRegistry();
    ChannelRegistry(const ChannelRegistry&) = delete;
    ChannelRegistry& operator=(const ChannelRegistry&) = delete;

private:
    // Written once, before it is published in a table, and never changed.
    struct Entry {
        uint32_t hash;
        std::unique_ptr<char[]> storage;  // the registry's own copy of the name, with its slack
        NamedChannel named;
    };

    // Open addressing over a power-of-two number of slots, at most half
    // full. A slot goes from null to an entry once.
    struct Table {
        explicit Table(size_t capacity);
        size_t mask;
        std::unique_ptr<std::atomic<Entry*>[]> slots;
    };

    struct NameKey {
        size_t length;
        uint32_t hash;
    };

    // GetChannel past the cache: the table, then the lock and a new entry.
    LogChannel* LookUp(const char* name);

    static NameKey ScanName(const char* name);
    static Entry* Find(const Table& table, NameKey key, const char* name);
    static void Place(Table& table, Entry* entry);

    // Asked first: a name at an address that found its channel before.
    NameCache cache_;
    // Looked up without the lock: the common case, a name already known.
    std::atomic<Table*> table_{nullptr};
    // Guards `entries_`, `tables_` and every insertion.
    std::recursive_mutex registry_lock;
    std::vector<std::unique_ptr<Entry>> entries_;
    // Every table made, the current one last. A reader may still be probing
    // an older one, so none is freed before the registry.
    std::vector<std::unique_ptr<Table>> tables_;
};

}  // namespace Taquil
