#include "line/record_line.h"

#include <cstring>

#include "line/code_page.h"
#include "line/json_text.h"

namespace Taquil {

namespace {

// Appends into a region its caller has made room enough for.
struct Appender {
    char* out;
    size_t used = 0;

    void Put(const char* text, size_t length) {
        std::memcpy(out + used, text, length);
        used += length;
    }
    template <size_t N>
    void Put(const char (&text)[N]) {
        Put(text, N - 1);
    }
    void PutUnsigned(uint64_t value) {
        char digits[20];
        size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) out[used++] = digits[--count];
    }
    void PutSigned(int32_t value) {
        if (value < 0) out[used++] = '-';
        PutUnsigned(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
    }
};

// The classic layout: the header after its stamp, from the blank that
// follows the stamp on, with the room of the plain stamp's width kept in
// front; the stamp itself comes under the lock.
void MakeClassicLine(const RecordFields& fields, const char* format, va_list args, const CrtFormatter& crt,
                     RecordLine& out) {
    const size_t capacity = kLineCapacity - (ClassicStampSize(fields.stamps) - kClassicStampLength);
    char* start = out.bytes + kStampRoom - kClassicStampLength;
    start[kClassicStampLength] = ' ';
    size_t used = FormatHeaderAfterStamp(start, capacity, kClassicStampLength + 1, fields.severity, fields.channel,
                                         SourceBaseName(fields.source_file), fields.line);
    used += FormatThreadPart(start + used, capacity - used, static_cast<int32_t>(fields.thread_id));
    out.message = start + used;
    used += FormatMessageText(start + used, capacity - used, format, args, crt);
    out.rest_size = used - kClassicStampLength;
}

// The JSON layout's start, written under the lock, at its longest:
// {"time":"<stamp>","seq":<20 digits>,
constexpr char kTimeName[] = "{\"time\":\"";
constexpr char kSeqName[] = "\",\"seq\":";
constexpr size_t kLongestJsonStart = sizeof kTimeName - 1 + kLongestIsoStamp + sizeof kSeqName - 1 + 20 + 1;
static_assert(kLongestJsonStart <= kStampRoom, "the JSON start fits the stamp room");

// What the rest of a JSON line may take, and its two ends.
constexpr size_t kJsonRestCapacity = kLineCapacity - kLongestJsonStart;
constexpr char kWholeEnd[] = "\"}\r\n";
constexpr char kCutEnd[] = "\",\"cut\":true}\r\n";
constexpr size_t kCutEndLength = sizeof kCutEnd - 1;

const char* const kJsonLevelNames[7] = {"unknown", "fatal", "error", "warn", "info", "trace", "debug"};

void MakeJsonLine(const RecordFields& fields, const char* format, va_list args, const CrtFormatter& crt,
                  RecordLine& out) {
    const CodePage& code_page = AnsiCodePage();
    char* rest = out.bytes + kStampRoom;
    const int32_t severity = fields.severity >= 1 && fields.severity <= 6 ? fields.severity : 0;
    const char* channel = fields.channel != nullptr ? fields.channel : "";
    const char* source = SourceBaseName(fields.source_file);

    // The numbers between the names and the message, made first: the
    // names take what the fixed parts leave them, and the message at
    // least the room of the cut end.
    char numbers_text[96];
    Appender numbers{numbers_text};
    numbers.Put("\",\"line\":");
    numbers.PutSigned(fields.line);
    numbers.Put(",\"pid\":");
    numbers.PutUnsigned(fields.process_id);
    numbers.Put(",\"tid\":");
    numbers.PutUnsigned(fields.thread_id);
    numbers.Put(",\"msg\":\"");

    Appender line{rest};
    line.Put("\"level\":\"");
    line.Put(kJsonLevelNames[severity], std::strlen(kJsonLevelNames[severity]));
    line.Put("\",\"channel\":\"");
    const size_t fixed = line.used + (sizeof "\",\"source\":\"" - 1) + numbers.used + kCutEndLength;
    const size_t names_room = kJsonRestCapacity - fixed;
    const size_t channel_length = BoundedLength(channel, names_room + 1);
    const size_t source_length = BoundedLength(source, names_room + 1);
    size_t channel_room = JsonTextSize(code_page, channel, channel_length, names_room + 1);
    size_t source_room = JsonTextSize(code_page, source, source_length, names_room + 1);
    ShareRoom(names_room, channel_room, source_room);
    size_t read;
    line.used += WriteJsonText(code_page, channel, channel_length, rest + line.used, channel_room, read);
    line.Put("\",\"source\":\"");
    line.used += WriteJsonText(code_page, source, source_length, rest + line.used, source_room, read);
    line.Put(numbers_text, numbers.used);

    // The host's message, made first as it is, to room enough for the
    // message the line can hold: an escaped character takes at least its
    // byte, and the final line end is left out. A message as long as the
    // room, cut or not, does not fit the line and is cut again there.
    const size_t head = line.used;
    size_t message_room;
    size_t limit;
    char* message;
    if (out.host_message != nullptr) {
        message = out.host_message;
        message_room = kJsonRestCapacity - head - 1;
        limit = kJsonRestCapacity;
    } else {
        message_room = (kLineBufferSize - head - kCutEndLength - 1) / 2;
        message = rest + kLineBufferSize - message_room - 1;
        limit = head + message_room + 1 < kJsonRestCapacity ? head + message_room + 1 : kJsonRestCapacity;
    }
    size_t length = FormatMessageText(message, message_room, format, args, crt);
    out.message = message;
    if (length > 0 && message[length - 1] == '\n') {
        --length;
        if (length > 0 && message[length - 1] == '\r') --length;
    }
    const size_t whole_room = limit - head - (sizeof kWholeEnd - 1);
    const size_t written = WriteJsonText(code_page, message, length, rest + head, whole_room, read);
    if (read == length) {
        line.used += written;
        line.Put(kWholeEnd);
    } else {
        line.used += WriteJsonText(code_page, message, length, rest + head, limit - head - kCutEndLength, read);
        line.Put(kCutEnd);
    }
    out.rest_size = line.used;
}

}  // namespace

void MakeRecordLine(const RecordFields& fields, const char* format, va_list args, const CrtFormatter& crt,
                    RecordLine& out) {
    out.layout = fields.layout;
    out.stamps = fields.stamps;
    va_list copy;
    va_copy(copy, args);
    if (fields.layout == LineLayout::kJson) {
        MakeJsonLine(fields, format, copy, crt, out);
    } else {
        MakeClassicLine(fields, format, copy, crt, out);
    }
    va_end(copy);
}

const char* StampRecordLine(RecordLine& line, const LocalTime& time, uint64_t sequence, size_t& size) {
    char stamp[kStampRoom];
    size_t length;
    if (line.layout == LineLayout::kJson) {
        Appender start{stamp};
        start.Put(kTimeName);
        start.used += WriteIsoStamp(time, line.stamps, stamp + start.used);
        start.Put(kSeqName);
        start.PutUnsigned(sequence);
        start.Put(",", 1);
        length = start.used;
    } else {
        length = WriteClassicStamp(time, line.stamps, stamp);
    }
    char* first = line.bytes + kStampRoom - length;
    std::memcpy(first, stamp, length);
    size = length + line.rest_size;
    return first;
}

}  // namespace Taquil
