#include "api/channel_registry.h"

#include <cstring>

namespace Taquil {

ChannelRegistry& ChannelRegistry::Instance() {
    static ChannelRegistry registry;
    return registry;
}

LogChannel* ChannelRegistry::GetChannel(const char* name) {
    const std::string_view key(name);
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    auto found = channels.find(key);
    if (found != channels.end()) return found->second.channel;

    std::unique_ptr<char[]> copy(new char[key.size() + 1]);
    std::memcpy(copy.get(), name, key.size() + 1);
    std::unique_ptr<LogChannel> channel(new LogChannel);
    const std::string_view own_key(copy.get(), key.size());
    channels.emplace(own_key, Entry{std::move(copy), channel.get()});
    return channel.release();
}

void ChannelRegistry::SetLogLevelAll(int32_t level) {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    for (auto& entry : channels) entry.second.channel->level.store(level, std::memory_order_relaxed);
}

void ChannelRegistry::EnableConciseModeAll(uint8_t enable) {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    for (auto& entry : channels) entry.second.channel->concise.store(enable, std::memory_order_relaxed);
}

size_t ChannelRegistry::ChannelCount() {
    std::lock_guard<std::recursive_mutex> guard(registry_lock);
    return channels.size();
}

// Runs at unload or process end. The channels stay allocated, but their
// files are closed so that a library loaded again can open the same names.
// A channel whose lock is held (its thread ended at process exit inside a
// record) keeps its file; the system closes it.
ChannelRegistry::~ChannelRegistry() {
    for (auto& entry : channels) {
        LogChannel* channel = entry.second.channel;
        std::unique_lock<std::recursive_mutex> lock(channel->channel_lock, std::try_to_lock);
        if (!lock.owns_lock()) continue;
        if (channel->file != INVALID_HANDLE_VALUE) {
            CloseHandle(channel->file);
            channel->file = INVALID_HANDLE_VALUE;
        }
    }
}

}  // namespace Taquil
