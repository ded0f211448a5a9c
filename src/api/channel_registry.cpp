#include "api/channel_registry.h"

#include <cstring>

namespace Taquil {

namespace {

constexpr size_t kInitialSlots = 64;

}  // namespace

ChannelRegistry::Table::Table(size_t capacity)
    : mask(capacity - 1), slots(new std::atomic<Entry*>[capacity]) {
    for (size_t i = 0; i < capacity; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
}

ChannelRegistry::ChannelRegistry() {
    tables_.push_back(std::make_unique<Table>(kInitialSlots));
    table_.store(tables_.back().get(), std::memory_order_release);
}

ChannelRegistry& ChannelRegistry::Instance() {
    static ChannelRegistry registry;
    return registry;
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
    if (Entry* known = Find(*table_.load(std::memory_order_acquire), key, name)) {
        cache_.Remember(name, &known->named);
        return known->named.channel;
    }

    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    Table* table = tables_.back().get();
    if (Entry* known = Find(*table, key, name)) {
        cache_.Remember(name, &known->named);
        return known->named.channel;
    }

    // Room is made first, so that a failed allocation leaves every table
    // and list as it was.
    entries_.reserve(entries_.size() + 1);
    std::unique_ptr<Table> grown;
    const size_t capacity = table->mask + 1;
    if ((entries_.size() + 1) * 2 > capacity) {
        tables_.reserve(tables_.size() + 1);
        grown = std::make_unique<Table>(capacity * 2);
    }
    std::unique_ptr<Entry> entry(new Entry{key.hash, std::unique_ptr<char[]>(new char[StoredNameBytes(key.length)]),
                                           NamedChannel{nullptr, key.length, nullptr}});
    char* stored = entry->storage.get() + kNameSlack;
    std::memset(entry->storage.get(), 0, StoredNameBytes(key.length));
    std::memcpy(stored, name, key.length + 1);
    entry->named.name = stored;
    entry->named.channel = new LogChannel;

    if (grown) {
        for (const std::unique_ptr<Entry>& e : entries_) Place(*grown, e.get());
        table = grown.get();
        tables_.push_back(std::move(grown));
    }
    Place(*table, entry.get());
    table_.store(table, std::memory_order_release);
    entries_.push_back(std::move(entry));
    cache_.Remember(name, &entries_.back()->named);
    return entries_.back()->named.channel;
}

void ChannelRegistry::SetLogLevelAll(int32_t level) {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    for (auto& entry : entries_) entry->named.channel->level.store(level, std::memory_order_relaxed);
}

void ChannelRegistry::EnableConciseModeAll(uint8_t enable) {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    for (auto& entry : entries_) entry->named.channel->concise.store(enable, std::memory_order_relaxed);
}

size_t ChannelRegistry::ChannelCount() {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    return entries_.size();
}

// Runs at unload or process end. The channels stay allocated, but their
// files are closed so that a library loaded again can open the same names.
// A channel whose lock is held (its thread ended at process exit inside a
// record) keeps its file; the system closes it.
ChannelRegistry::~ChannelRegistry() {
    for (auto& entry : entries_) {
        LogChannel* channel = entry->named.channel;
        std::unique_lock<std::recursive_mutex> lock(channel->channel_lock, std::try_to_lock);
        if (!lock.owns_lock()) continue;
        if (channel->file != INVALID_HANDLE_VALUE) {
            CloseHandle(channel->file);
            channel->file = INVALID_HANDLE_VALUE;
        }
    }
}

}  // namespace Taquil
