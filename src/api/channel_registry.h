// The process-wide table from channel name to channel. Entries are only
// ever added; channels live until the process ends or the library is freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "api/name_cache.h"
#include "channel/log_channel.h"
#include "channel/recursive_lock.h"

namespace Taquil {

class ChannelRegistry {
public:
    // The registry, made on first use in static storage and never
    // destroyed: a host's own DLL may still log from its detach, which at
    // process exit runs after this library's.
    static ChannelRegistry& Instance();
    // The registry when Instance() has made it, else null.
    static ChannelRegistry* Created();
    // At an unload by FreeLibrary: closes the channels' files and frees the
    // registry with every channel, so that nothing of this load stays in
    // the host's heap. No call into the library can follow.
    static void Release();

    // The channel for `name` (not null), created with default settings when
    // the name is new; null when memory for it cannot be had, and then the
    // registry is as it was. Names are compared byte for byte. Inline, so
    // that a cached name costs the host's call no further one but the
    // comparison.
    LogChannel* GetChannel(const char* name) {
        if (LogChannel* cached = cache.Find(name)) return cached;
        return LookUp(name);
    }

    // Calls `apply(channel)` for every channel that exists, under the
    // registry's lock, so that no channel is created meanwhile: a setter for
    // all channels reaches exactly those that existed when it was called.
    template <typename Apply>
    void ForEachChannel(Apply apply) {
        std::lock_guard<RecursiveLock> guard(registry_lock);
        if (tables) ForEachEntry(*tables, [&apply](Entry& entry) { apply(*entry.named.channel); });
    }

    size_t ChannelCount();

    // Closes the file of every channel whose lock is free, at unload: a
    // library loaded again, or another program, may then take the names.
    // A channel opens its file again at its next record. Takes no lock of
    // the registry, which a thread ended at process exit may hold.
    void CloseFiles();

    // Allocates nothing: the first table comes with the first channel.
    ChannelRegistry() = default;
    // Frees the channels, the tables and the entries.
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
    // full. A slot goes from null to an entry once. A reader may still be
    // probing a table that a larger one replaced, so each table keeps the
    // one before it until the registry goes.
    struct Table {
        size_t mask;
        std::unique_ptr<std::atomic<Entry*>[]> slots;
        std::unique_ptr<Table> previous;
    };

    struct NameKey {
        size_t length;
        uint32_t hash;
    };

    // GetChannel past the cache: the table, then the lock and a new entry.
    LogChannel* LookUp(const char* name);

    static NameKey ScanName(const char* name);
    static std::unique_ptr<Table> NewTable(size_t capacity);
    static Entry* Find(const Table& table, NameKey key, const char* name);
    static void Place(Table& table, Entry* entry);

    // Calls `visit(entry)` for every entry of `table`. Takes no lock: the
    // caller holds registry_lock, or no insertion can come (the registry's
    // end), or it reads only what an entry never changes.
    template <typename Visit>
    static void ForEachEntry(const Table& table, Visit visit) {
        for (size_t i = 0; i <= table.mask; ++i) {
            if (Entry* entry = table.slots[i].load(std::memory_order_acquire)) visit(*entry);
        }
    }

    // Asked first: a name at an address that found its channel before.
    NameCache cache;
    // Looked up without the lock: the common case, a name already known.
    std::atomic<Table*> table{nullptr};
    // Guards `tables`, `count` and every insertion.
    RecursiveLock registry_lock;
    // The current table, which holds every entry, and through it the older.
    std::unique_ptr<Table> tables;
    size_t count = 0;
};

}  // namespace Taquil
