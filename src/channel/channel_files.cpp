// The channel's side of its files: a turnover and an open, each asked of a
// naming scheme (src/files/naming_scheme.h) with the channel's files lent
// to it.
#include "channel/log_channel.h"

namespace Taquil {

ChannelFiles LogChannel::Files() {
    ChannelFiles files;
    files.folder = &folder;
    files.base_path = base_path;
    files.base_path_size = folder.StemInUseSize();
    files.configured_path = folder.Stem();
    files.fallback_index = &fallback_index;
    files.kept = MaxBackups();
    files.max_age_days = MaxAgeDays();
    return files;
}

void LogChannel::TurnOver(Turnover reason, const LocalTime& now) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    // An open file turns over as its own scheme has it, whatever the
    // channel's scheme has become since.
    const NamingScheme& scheme = FileIsOpen() ? *open_scheme : Scheme();
    CloseFile();
    pending_move_aside = false;
    ChannelFiles files = Files();
    scheme.turn_over(files, reason == Turnover::kEarlierRun, now);
}

void LogChannel::OpenLogFile(const LocalTime& now) {
    std::lock_guard<RecursiveLock> guard(open_lock);
    const NamingScheme& scheme = Scheme();
    ChannelFiles files = Files();
    OpenedFile opened = scheme.open(files, now);
    // A folder removed since (a cleanup job) is made again, as when the path
    // was set, and the open tried once more.
    if (opened.handle == INVALID_HANDLE_VALUE && RemadeMissingFolders(folder, opened.error)) {
        opened = scheme.open(files, now);
    }
    if (opened.handle == INVALID_HANDLE_VALUE) return;
    open_scheme = &scheme;
    file = opened.handle;
    file_size = opened.size;
    file_period = scheme.period_of(now);
}

}  // namespace Taquil
