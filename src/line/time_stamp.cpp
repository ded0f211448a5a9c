/*
 * Turns a local reading into stamp text, in the classic or the ISO 8601 shape. Both writers choose
 * the fields first, passing the reading through UtcOf for kUtc, and then let WriteZoneMark add the
 * offset, "Z" or nothing behind them. The functions share no state and write no terminator after
 * the mark; a caller goes by the returned size.
 */
#include "line/time_stamp.h"

#include "line/calendar.h"
#include "line/line_format.h"

namespace Taquil {

namespace {

// The largest offset the stamp shows: "+99:59".
constexpr int32_t kLargestOffset = 99 * 60 + 59;

// The day is checked against 31 whatever the month, and the years accepted are 1602 to 8998. UtcOf
// does tick arithmetic only on readings that pass.
bool IsCalendarDate(const LocalTime& t) {
    return t.year > 1601 && t.year < 8999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 &&
           t.millisecond >= 0 && t.millisecond <= 999;
}

// "+hh:mm", "-hh:mm" of an offset in minutes.
size_t WriteOffset(int32_t offset, char* out) {
    int32_t magnitude = offset < 0 ? -offset : offset;
    // Held to 5999 minutes so that the tens of hours stay one digit.
    if (magnitude > kLargestOffset) magnitude = kLargestOffset;
    out[0] = offset < 0 ? '-' : '+';
    out[1] = static_cast<char>('0' + magnitude / 600);
    out[2] = static_cast<char>('0' + magnitude / 60 % 10);
    out[3] = ':';
    out[4] = static_cast<char>('0' + magnitude % 60 / 10);
    // 60 is a multiple of 10, so the last digit of the total is also that of the minutes: -330
    // gives "-05:30".
    out[5] = static_cast<char>('0' + magnitude % 10);
    return kOffsetLength;
}

size_t WriteZoneMark(const LocalTime& local, TimeStamps stamps, char* out) {
    switch (stamps) {
    case TimeStamps::kLocalWithOffset:
        return WriteOffset(local.utc_offset_minutes, out);
    case TimeStamps::kUtc:
        out[0] = 'Z';
        return 1;
    default:
        return 0;
    }
}

// `value` in `width` digits, held to the largest value that fits them.
void PutDigits(char* out, int32_t value, int width) {
    int32_t largest = 1;
    for (int i = 0; i < width; ++i) largest *= 10;
    // With width 2, 123 becomes 99 and -5 becomes 00, so a bad field can't spill into its
    // neighbour.
    uint32_t v = value < 0 ? 0u : value >= largest ? static_cast<uint32_t>(largest - 1) : static_cast<uint32_t>(value);
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

}  // namespace

LocalTime UtcOf(const LocalTime& local) {
    if (local.utc_offset_minutes == 0 || !IsCalendarDate(local)) return local;
    // Signed, as the offset may be negative. Ticks carry over midnight: 00:30 at +60 minutes is
    // 23:30 of the day before.
    const int64_t ticks = static_cast<int64_t>(TicksFromLocalTime(local)) -
                          int64_t{local.utc_offset_minutes} * static_cast<int64_t>(kTicksPerMinute);
    LocalTime utc;
    LocalTimeFromTicks(static_cast<uint64_t>(ticks), utc);
    // Marks the result as UTC, so a second UtcOf returns it unchanged.
    utc.utc_offset_minutes = 0;
    return utc;
}

// Must agree with what WriteZoneMark adds for each kind of stamp.
size_t ClassicStampSize(TimeStamps stamps) {
    switch (stamps) {
    case TimeStamps::kLocalWithOffset:
        return kClassicStampLength + kOffsetLength;
    case TimeStamps::kUtc:
        return kClassicStampLength + 1;
    default:
        return kClassicStampLength;
    }
}

size_t WriteClassicStamp(const LocalTime& local, TimeStamps stamps, char* out) {
    const LocalTime shown = stamps == TimeStamps::kUtc ? UtcOf(local) : local;
    // The header's stamp without the blank that follows it; a field wider
    // than its place cuts the stamp at its length.
    size_t length = FormatStamp(out, kClassicStampLength + 1, shown);
    if (length > kClassicStampLength) length = kClassicStampLength;
    return length + WriteZoneMark(local, stamps, out + length);
}

size_t WriteIsoStamp(const LocalTime& local, TimeStamps stamps, char* out) {
    const bool utc = stamps == TimeStamps::kUtc;
    const LocalTime t = utc ? UtcOf(local) : local;
    PutDigits(out, t.year, 4);
    out[4] = '-';
    PutDigits(out + 5, t.month, 2);
    out[7] = '-';
    PutDigits(out + 8, t.day, 2);
    out[10] = 'T';
    PutDigits(out + 11, t.hour, 2);
    out[13] = ':';
    PutDigits(out + 14, t.minute, 2);
    out[16] = ':';
    PutDigits(out + 17, t.second, 2);
    out[19] = '.';
    PutDigits(out + 20, t.millisecond, 3);
    // Anything but kUtc gets the offset here, kLocal too.
    return kIsoStampLength + WriteZoneMark(local, utc ? TimeStamps::kUtc : TimeStamps::kLocalWithOffset,
                                           out + kIsoStampLength);
}

}  // namespace Taquil
