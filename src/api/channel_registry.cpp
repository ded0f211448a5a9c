#include "api/channel_registry.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Taquil {

namespace {

constexpr size_t kInitialSlots = 64;

// The process's registry. Built in place by a one-time initialisation that
// cannot fail (it allocates nothing). No exit-time callback destroys it: at
// process exit a host's detach may still log after this library's; only an
// unload by FreeLibrary releases it.
alignas(ChannelRegistry) unsigned char g_registry_storage[sizeof(ChannelRegistry)];
std::atomic<ChannelRegistry*> g_registry{nullptr};
INIT_ONCE g_registry_once = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK ConstructRegistry(PINIT_ONCE, PVOID, PVOID*) {
    g_registry.store(new (g_registry_storage) ChannelRegistry, std::memory_order_release);
    return TRUE;
}

}  // namespace

ChannelRegistry& ChannelRegistry::Instance() {
    ChannelRegistry* registry = g_registry.load(std::memory_order_acquire);
    if (registry != nullptr) return *registry;
    InitOnceExecuteOnce(&g_registry_once, ConstructRegistry, nullptr, nullptr);
    return *g_registry.load(std::memory_order_acquire);
}

ChannelRegistry* ChannelRegistry::Created() {
    return g_registry.load(std::memory_order_acquire);
}

// The one-time initialisation is not run again: no call follows.
void ChannelRegistry::Release() {
    ChannelRegistry* registry = g_registry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr) return;
    registry->CloseFiles();
    registry->~ChannelRegistry();
}

// The length and hash of a name. The hash takes four bytes a step: a name
// is looked up at every Log call, and a byte-by-byte hash of a long name
// costs more than the rest of the lookup. Only the name's own bytes are read.
ChannelRegistry::NameKey ChannelRegistry::ScanName(const char* name) {
    const size_t length = std::strlen(name);
    uint32_t hash = 0x811C9DC5u;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t word;
        std::memcpy(&word, name + i, sizeof word);
        hash = (((hash << 5) | (hash >> 27)) ^ word) * 0x9E3779B1u;
    }
    for (; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(name[i])) * 0x01000193u;
    // Spread every bit over the slot index (MurmurHash3's finaliser).
    hash ^= static_cast<uint32_t>(length);
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    hash ^= hash >> 16;
    return NameKey{length, hash};
}

std::unique_ptr<ChannelRegistry::Table> ChannelRegistry::NewTable(size_t capacity) {
    std::unique_ptr<Table> table(new (std::nothrow) Table{capacity - 1, nullptr, nullptr});
    if (!table) return nullptr;
    table->slots.reset(new (std::nothrow) std::atomic<Entry*>[capacity]);
    if (!table->slots) return nullptr;
    for (size_t i = 0; i < capacity; ++i) table->slots[i].store(nullptr, std::memory_order_relaxed);
    return table;
}

ChannelRegistry::Entry* ChannelRegistry::Find(const Table& table, NameKey key, const char* name) {
    for (size_t i = key.hash & table.mask;; i = (i + 1) & table.mask) {
        Entry* entry = table.slots[i].load(std::memory_order_acquire);
        if (entry == nullptr) return nullptr;
        if (entry->hash == key.hash && entry->named.length == key.length &&
            std::memcmp(entry->named.name, name, key.length) == 0) {
            return entry;
        }
    }
}

void ChannelRegistry::Place(Table& table, Entry* entry) {
    size_t i = entry->hash & table.mask;
    while (table.slots[i].load(std::memory_order_relaxed) != nullptr) i = (i + 1) & table.mask;
    table.slots[i].store(entry, std::memory_order_release);
}

LogChannel* ChannelRegistry::LookUp(const char* name) {
    const NameKey key = ScanName(name);
    if (Table* published = table.load(std::memory_order_acquire)) {
        if (Entry* known = Find(*published, key, name)) {
            cache.Remember(name, &known->named);
            return known->named.channel;
        }
    }

    std::lock_guard<RecursiveLock> guard(registry_lock);
    Table* current = tables.get();
    if (current != nullptr) {
        if (Entry* known = Find(*current, key, name)) {
            cache.Remember(name, &known->named);
            return known->named.channel;
        }
    }

    // Everything is allocated before anything is published, so that a
    // failed allocation leaves every table as it was.
    std::unique_ptr<Table> grown;
    if (current == nullptr || (count + 1) * 2 > current->mask + 1) {
        grown = NewTable(current == nullptr ? kInitialSlots : (current->mask + 1) * 2);
        if (!grown) return nullptr;
    }
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry{key.hash, nullptr, NamedChannel{nullptr, key.length, nullptr}});
    if (!entry) return nullptr;
    entry->storage.reset(new (std::nothrow) char[StoredNameBytes(key.length)]);
    if (!entry->storage) return nullptr;
    std::memset(entry->storage.get(), 0, StoredNameBytes(key.length));
    char* stored = entry->storage.get() + kNameSlack;
    std::memcpy(stored, name, key.length + 1);
    entry->named.name = stored;
    entry->named.channel = new (std::nothrow) LogChannel;
    if (entry->named.channel == nullptr) return nullptr;

    if (grown) {
        if (current != nullptr) ForEachEntry(*current, [&grown](Entry& known) { Place(*grown, &known); });
        grown->previous = std::move(tables);
        tables = std::move(grown);
        current = tables.get();
    }
    Place(*current, entry.get());
    table.store(current, std::memory_order_release);
    ++count;
    cache.Remember(name, &entry->named);
    return entry.release()->named.channel;
}

size_t ChannelRegistry::ChannelCount() {
    std::lock_guard<RecursiveLock> guard(registry_lock);
    return count;
}

// A channel whose lock is held (its thread ended at process exit inside a
// record) keeps its file; the system closes it.
void ChannelRegistry::CloseFiles() {
    Table* published = table.load(std::memory_order_acquire);
    if (published == nullptr) return;
    ForEachEntry(*published, [](Entry& entry) { entry.named.channel->CloseFileIfIdle(); });
}

ChannelRegistry::~ChannelRegistry() {
    if (!tables) return;
    ForEachEntry(*tables, [](Entry& entry) {
        delete entry.named.channel;
        delete &entry;
    });
}

}  // namespace Taquil
