// A record's whole line in both layouts and with each kind of time stamp,
// made as the record writer makes it: MakeRecordLine, then the stamp. The
// JSON lines are read back with a strict JSON reader.
#include "line/record_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "line/code_page.h"
#include "support/crt_formatter_model.h"
#include "support/json_checker.h"

namespace Taquil {
namespace {

using TaquilTest::JsonMember;
using TaquilTest::JsonValue;
using TaquilTest::ReadJsonObject;

// Gives the tests one valid record to start from, so that each sets just the fields it is about.
// Severity 4 reads "info" in a line, and the source is a whole path of which a line shows just
// "main.cpp". The names are literals, so the pointers stay valid in each copy.
RecordFields Fields(LineLayout layout, TimeStamps stamps = TimeStamps::kLocal) {
    RecordFields f;
    f.severity = 4;
    f.channel = "net";
    f.source_file = "C:\\src\\main.cpp";
    f.line = 42;
    f.process_id = 4711;
    f.thread_id = 5120;
    f.layout = layout;
    f.stamps = stamps;
    return f;
}

// 21:42:09.123 on 31 December 2026, an hour east of UTC.
constexpr LocalTime kEvening = {2026, 12, 31, 21, 42, 9, 123, 60};

// Making comes before stamping, since StampRecordLine works on what MakeRecordLine left in `made`.
// The line is the returned pointer with the size written to `size`, and copying both into a string
// lets the result outlive `made`. The arguments in `args` are used up here, so a caller may only
// end its list afterwards.
std::string VLineOf(RecordLine& made, const RecordFields& fields, const LocalTime& time, uint64_t sequence,
                    const char* format, va_list args) {
    MakeRecordLine(fields, format, args, TaquilTest::kCrtModel, made);
    size_t size = 0;
    const char* text = StampRecordLine(made, time, sequence, size);
    return std::string(text, size);
}

// The line of one record made in `made`.
std::string LineIn(RecordLine& made, const RecordFields& fields, const char* format, ...) {
    // The variadic arguments must match `format` as in printf: a std::string has to go in as its
    // c_str(). The caller owns `made` and can still look at it after the call, which LineOf does
    // not allow.
    va_list args;
    va_start(args, format);
    const std::string line = VLineOf(made, fields, kEvening, 1, format, args);
    va_end(args);
    return line;
}

// The line of one record, in the line memory the record writer uses for
// the layout.
std::string LineOf(const RecordFields& fields, const LocalTime& time, uint64_t sequence, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A JSON record gets the larger type because it has memory of its own for the host's message;
    // in a plain RecordLine a long message is cut sooner. A new object for each call keeps one
    // record's text out of the next.
    const std::unique_ptr<RecordLine> made(fields.layout == LineLayout::kJson ? new JsonRecordLine : new RecordLine);
    const std::string line = VLineOf(*made, fields, time, sequence, format, args);
    va_end(args);
    return line;
}

// A JSON line's object, checked to end in its one line end.
std::vector<JsonMember> ObjectOf(const std::string& line) {
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // find gives the first '\n', so finding it at the last position proves that there is no other.
    // A line end of the message must appear as the two characters "\n" of an escape, or a reader
    // taking one object per line would split the record.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "a line end inside the line";
    EXPECT_LE(line.size(), kLineCapacity);
    std::string error;
    std::vector<JsonMember> members = ReadJsonObject(line, error);
    EXPECT_TRUE(error.empty()) << error << " in " << line;
    return members;
}

// The expected text is built with the same FormatHeader and FormatThreadPart, so this checks how
// the parts are joined and cut, while ClassicStamps holds the literal text. The cases add null and
// empty names, fields below zero, a five-digit year, and a channel of 5000 characters that reaches
// the cap.
TEST(RecordLine, ClassicLineIsTheHeaderThreadPartAndMessage) {
    const std::string long_name(5000, 'n');
    struct Case { LocalTime time; int32_t severity; const char* channel; const char* source; uint32_t thread; const char* message; };
    const Case cases[] = {
        {{2024, 3, 5, 9, 7, 2, 45}, 3, "net", "C:\\src\\io/socket.cpp", 4242, "Order accepted\n"},
        {{1601, 1, 1, 0, 0, 0, 0}, 0, nullptr, nullptr, 0, ""},
        {{30827, 12, 31, 23, 59, 59, 999}, 7, "a", "b", 1, "x"},
        {{-5, -1, 2, 3, 4, 5, 6}, 6, "", "", 7, "y\r\n"},
        {{2024, 3, 5, 9, 7, 2, 45, 60}, 4, long_name.c_str(), "f.cpp", 9, "z"},
    };
    for (const Case& c : cases) {
        RecordFields f = Fields(LineLayout::kClassic);
        f.severity = c.severity;
        f.channel = c.channel;
        f.source_file = c.source;
        f.thread_id = c.thread;
        // The header of the stand-in time, whose stamp has the stamp's
        // width, and the stamp in front of it, cut to that width when a
        // field is wider than its place.
        const LocalTime stand_in = {0, 0, 0, 0, 0, 0, 0};
        char want[kLineBufferSize];
        size_t n = FormatHeader(want, kLineCapacity, stand_in, c.severity, c.channel, SourceBaseName(c.source), 42);
        // The thread part gets only the room the header left, and `n` grows by what was written.
        // The limit is kLineCapacity, not the larger array size, so that the long channel is cut
        // where the real line cuts it.
        n += FormatThreadPart(want + n, kLineCapacity - n, static_cast<int32_t>(c.thread));
        char stamp[kLineBufferSize];
        // Only the start of this header is used, so the severity and names can be blank. Year
        // 30827 makes the stamp one character longer than a four-digit year does, and the cut
        // below drops its last character.
        FormatHeader(stamp, kLineBufferSize, c.time, 0, nullptr, nullptr, 0);
        const std::string expected = std::string(stamp, kClassicStampLength) +
                                     (std::string(want, n) + c.message).substr(kClassicStampLength, kLineCapacity - kClassicStampLength);
        EXPECT_EQ(LineOf(f, c.time, 1, "%s", c.message), expected) << c.message;
    }
}

// The offset or the "Z" follows the milliseconds inside the brackets; UTC
// is the local reading less its offset, across a day, a month, a leap day
// and a year.
TEST(RecordLine, ClassicStamps) {
    // The offset is in minutes east of UTC and is subtracted: 00:10 on 1 January 2027 at +60 is
    // 23:10 on 31 December 2026, and 23:30 on 29 February at -120 is 01:30 on 1 March. An offset
    // of 570 is written +09:30, so the minutes must survive the division by 60.
    struct Case { LocalTime time; TimeStamps stamps; const char* start; };
    const Case cases[] = {
        {kEvening, TimeStamps::kLocal, "[2026-12-31T21:42:09:123 info  net main.cpp:42] "},
        {kEvening, TimeStamps::kLocalWithOffset, "[2026-12-31T21:42:09:123+01:00 info  net main.cpp:42] "},
        {kEvening, TimeStamps::kUtc, "[2026-12-31T20:42:09:123Z info  net main.cpp:42] "},
        {{2027, 1, 1, 0, 10, 0, 5, 60}, TimeStamps::kUtc, "[2026-12-31T23:10:00:005Z "},
        {{2024, 2, 29, 23, 30, 1, 0, -120}, TimeStamps::kUtc, "[2024-03-01T01:30:01:000Z "},
        {{2024, 2, 29, 23, 30, 1, 0, -120}, TimeStamps::kLocalWithOffset, "[2024-02-29T23:30:01:000-02:00 "},
        {{2024, 3, 1, 0, 15, 0, 0, 570}, TimeStamps::kUtc, "[2024-02-29T14:45:00:000Z "},
        {{2024, 3, 1, 0, 15, 0, 0, 570}, TimeStamps::kLocalWithOffset, "[2024-03-01T00:15:00:000+09:30 "},
        {{2024, 7, 1, 12, 0, 0, 0, -330}, TimeStamps::kLocalWithOffset, "[2024-07-01T12:00:00:000-05:30 "},
        {{2024, 7, 1, 12, 0, 0, 0, 0}, TimeStamps::kLocalWithOffset, "[2024-07-01T12:00:00:000+00:00 "},
        {{2024, 7, 1, 12, 0, 0, 0, 0}, TimeStamps::kUtc, "[2024-07-01T12:00:00:000Z "},
        {{2024, 12, 31, 23, 59, 59, 999, -60}, TimeStamps::kUtc, "[2025-01-01T00:59:59:999Z "},
    };
    for (const Case& c : cases) {
        const std::string line = LineOf(Fields(LineLayout::kClassic, c.stamps), c.time, 1, "m");
        EXPECT_EQ(line.substr(0, std::string(c.start).size()), c.start) << line;
        // The last 11 characters show that a longer stamp moves the rest of the line without
        // overwriting or losing any of it. They also show that the classic layout adds no line end
        // to a message that has none.
        EXPECT_EQ(line.substr(line.size() - 11), "tid:5120, m") << line;
    }
}

// A long message leaves the line at the cap, whatever the stamp adds.
TEST(RecordLine, EveryStampKeepsTheLineCap) {
    const std::string long_text(6000, 'x');
    for (TimeStamps stamps : {TimeStamps::kLocal, TimeStamps::kLocalWithOffset, TimeStamps::kUtc}) {
        for (LineLayout layout : {LineLayout::kClassic, LineLayout::kJson}) {
            // The largest sequence number has 20 digits, the most the JSON line must find room for
            // beside the message.
            const std::string line = LineOf(Fields(layout, stamps), kEvening, UINT64_MAX, "%s\n", long_text.c_str());
            // A JSON line keeps the room of the longest offset.
            const size_t shorter = layout == LineLayout::kJson && stamps == TimeStamps::kUtc ? kOffsetLength - 1 : 0;
            // "+01:00" takes six characters and "Z" one, so a full JSON line with a UTC stamp ends
            // five short of the cap. A classic line is filled to the cap with each of the stamps.
            EXPECT_EQ(line.size(), kLineCapacity - shorter) << static_cast<int>(stamps) << " " << static_cast<int>(layout);
        }
    }
}

TEST(RecordLine, TheKnownJsonLine) {
    // The whole line is spelled out, so a change of member order, spacing or quoting fails here
    // even when the result is still valid JSON. The milliseconds follow a dot, where the classic
    // stamp has a colon, and the message's own "\n" is gone.
    EXPECT_EQ(LineOf(Fields(LineLayout::kJson), kEvening, 17, "Order %s\n", "accepted"),
              "{\"time\":\"2026-12-31T21:42:09.123+01:00\",\"seq\":17,\"level\":\"info\",\"channel\":\"net\","
              "\"source\":\"main.cpp\",\"line\":42,\"pid\":4711,\"tid\":5120,\"msg\":\"Order accepted\"}\r\n");
}

// The JSON layout always gives an offset: local time's own unless the
// stamps are UTC.
TEST(RecordLine, JsonStamps) {
    // In the last case a field is limited to what its digits can hold, not to the calendar: year
    // 30827 becomes 9999, day -1 becomes 00, minute 100 becomes 99 and 1000 milliseconds become
    // 999, while month 13 and second 61 fit and stay as they are.
    struct Case { LocalTime time; TimeStamps stamps; const char* time_text; };
    const Case cases[] = {
        {kEvening, TimeStamps::kLocal, "2026-12-31T21:42:09.123+01:00"},
        {kEvening, TimeStamps::kLocalWithOffset, "2026-12-31T21:42:09.123+01:00"},
        {kEvening, TimeStamps::kUtc, "2026-12-31T20:42:09.123Z"},
        {{2024, 3, 1, 0, 15, 0, 7, 570}, TimeStamps::kUtc, "2024-02-29T14:45:00.007Z"},
        {{2024, 3, 1, 0, 15, 0, 7, -570}, TimeStamps::kLocal, "2024-03-01T00:15:00.007-09:30"},
        {{2024, 3, 1, 0, 15, 0, 7, 0}, TimeStamps::kLocal, "2024-03-01T00:15:00.007+00:00"},
        {{2024, 3, 1, 0, 15, 0, 7, 0}, TimeStamps::kUtc, "2024-03-01T00:15:00.007Z"},
        // Fields beyond their widths keep the stamp's shape.
        {{30827, 13, -1, 99, 100, 61, 1000, 0}, TimeStamps::kLocal, "9999-13-00T99:99:61.999+00:00"},
    };
    for (const Case& c : cases) {
        const std::vector<JsonMember> members = ObjectOf(LineOf(Fields(LineLayout::kJson, c.stamps), c.time, 3, "m"));
        EXPECT_EQ(JsonValue(members, "time"), c.time_text);
    }
}

// The numbers are at the ends of their types, so a wrong sign or a narrower type on the way to the
// text shows: a process id of UINT32_MAX printed as signed would read -1.
TEST(RecordLine, JsonNamesAndOrder) {
    RecordFields f = Fields(LineLayout::kJson);
    f.line = INT_MIN;
    f.process_id = UINT32_MAX;
    f.thread_id = 0;
    const std::vector<JsonMember> members = ObjectOf(LineOf(f, kEvening, UINT64_MAX, "m"));
    const char* const names[] = {"time", "seq", "level", "channel", "source", "line", "pid", "tid", "msg"};
    // This must stop the test, since the loop below indexes `names` by the member count and a
    // tenth member would read past the array.
    ASSERT_EQ(members.size(), 9u);
    for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i].name, names[i]);
    EXPECT_EQ(JsonValue(members, "seq"), "18446744073709551615");
    EXPECT_EQ(JsonValue(members, "line"), "-2147483648");
    EXPECT_EQ(JsonValue(members, "pid"), "4294967295");
    EXPECT_EQ(JsonValue(members, "tid"), "0");
    // The level, channel, source and message are quoted; the sequence, line, process and thread
    // are bare numbers. JsonValue gives the text of either, so the kind has to be checked apart.
    for (size_t i : {2u, 3u, 4u, 8u}) EXPECT_TRUE(members[i].is_string) << members[i].name;
    for (size_t i : {1u, 5u, 6u, 7u}) EXPECT_FALSE(members[i].is_string) << members[i].name;
}

TEST(RecordLine, JsonLevels) {
    // The index is the severity. 0 and 7 lie just outside the named range of 1 to 6 and must both
    // read "unknown".
    const char* const levels[] = {"unknown", "fatal", "error", "warn", "info", "trace", "debug", "unknown"};
    for (int32_t severity = 0; severity <= 7; ++severity) {
        RecordFields f = Fields(LineLayout::kJson);
        f.severity = severity;
        EXPECT_EQ(JsonValue(ObjectOf(LineOf(f, kEvening, 1, "m")), "level"), levels[severity]);
    }
    // A severity far below zero must not be used as an index into the level names.
    RecordFields f = Fields(LineLayout::kJson);
    f.severity = INT_MIN;
    EXPECT_EQ(JsonValue(ObjectOf(LineOf(f, kEvening, 1, "m")), "level"), "unknown");
}

// What the message's characters become inside "msg", and what "msg" reads
// as: the host's message without its own final line end.
TEST(RecordLine, JsonMessageEscapes) {
    struct Case { std::string message; std::string written; };
    const Case cases[] = {
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\dir\\", "C:\\\\dir\\\\"},
        {"a\r\nb\nc", "a\\r\\nb\\nc"},
        {"a\tb\x01\x1f\b\f\x7f", "a\\tb\\u0001\\u001f\\b\\f\x7f"},
        {"x\n", "x"},
        {"x\r\n", "x"},
        {"x\n\n", "x\\n"},
        {"x\r", "x\\r"},
        {"\n", ""},
        {"", ""},
        {"/<>'", "/<>'"},
    };
    for (const Case& c : cases) {
        const std::string line = LineOf(Fields(LineLayout::kJson), kEvening, 1, "%s", c.message.c_str());
        // The expected text includes the closing brace, so the comparison also proves that "msg"
        // is the last member and no "cut" follows it.
        const std::string end = "\"msg\":\"" + c.written + "\"}\r\n";
        ASSERT_GE(line.size(), end.size());
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
        std::string body = c.message;
        if (!body.empty() && body.back() == '\n') body.pop_back();
        // The "\r" goes only when it stood right before the "\n" just removed. For "x\r\n" the
        // next to last character is '\r', which leaves "x"; for "x\r" it is 'x', so the '\r'
        // stays.
        if (!body.empty() && body.back() == '\r' && c.message.size() >= 2 && c.message[c.message.size() - 2] == '\r') {
            body.pop_back();
        }
        EXPECT_EQ(JsonValue(ObjectOf(line), "msg"), body);
    }
}

// The backslash before the 't' must itself be escaped, or the channel would read back with a tab.
// The source has both kinds of separator, and its base name starts after the last of them, the
// slash.
TEST(RecordLine, JsonNamesAreEscaped) {
    RecordFields f = Fields(LineLayout::kJson);
    f.channel = "n\"e\\t\x01";
    f.source_file = "C:\\my src/my \"file\".c";
    const std::vector<JsonMember> members = ObjectOf(LineOf(f, kEvening, 1, "m"));
    EXPECT_EQ(JsonValue(members, "channel"), "n\"e\\t\x01");
    EXPECT_EQ(JsonValue(members, "source"), "my \"file\".c");
}

// The room of a line: a message that fits is whole, one byte more is cut,
// and the cut object ends with "cut" and stays within the cap.
TEST(RecordLine, JsonMessageFitsOrIsCutAtTheCap) {
    const RecordFields f = Fields(LineLayout::kJson);
    // The room is measured rather than written as a number, so it follows changes to the header.
    // Each line below must use the same fields and sequence number as this one, or its room would
    // differ.
    const size_t empty = LineOf(f, kEvening, UINT64_MAX, "").size();
    const size_t room = kLineCapacity - empty;
    struct Case { size_t length; const char* end; bool cut; };
    // With `room` characters the message just fits, and a final line end, being dropped, takes
    // none of that room. The messages of 1 MiB and more are far longer than the line.
    const Case cases[] = {
        {room, "", false}, {room, "\n", false}, {room, "\r\n", false}, {room + 1, "", true},
        {room + 1, "\n", true}, {1 << 20, "\n", true}, {(1 << 20) + 10, "", true},
    };
    for (const Case& c : cases) {
        const std::string message = std::string(c.length, 'a') + c.end;
        const std::string line = LineOf(f, kEvening, UINT64_MAX, "%s", message.c_str());
        const std::vector<JsonMember> members = ObjectOf(line);
        bool cut = false;
        const std::string value = JsonValue(members, "cut", &cut);
        EXPECT_EQ(cut, c.cut) << c.length << " " << c.end;
        const std::string msg = JsonValue(members, "msg");
        if (c.cut) {
            EXPECT_EQ(value, "true");
            EXPECT_EQ(members.back().name, "cut");
            EXPECT_EQ(line.size(), kLineCapacity);
            // The text ,"cut":true takes 11 characters, and the 1 subtracted is the literal's NUL.
            // A cut message keeps room - 11, so one of room + 1 characters loses 12. Each 'a'
            // takes one byte, which is why the cut line fills the cap exactly.
            EXPECT_EQ(msg, std::string(room - (sizeof ",\"cut\":true" - 1), 'a'));
        } else {
            EXPECT_EQ(msg, std::string(c.length, 'a'));
        }
    }
}

// A cut never splits an escape or a character.
TEST(RecordLine, JsonCutKeepsWholeCharacters) {
    for (const char* unit : {"\"", "\\", "\x01", "\r\n", "\xE9"}) {
        for (size_t shift = 0; shift < 6; ++shift) {
            std::string message(shift, 'a');
            while (message.size() < 5000) message += unit;
            const std::vector<JsonMember> members =
                ObjectOf(LineOf(Fields(LineLayout::kJson), kEvening, 1, "%s", message.c_str()));
            EXPECT_EQ(JsonValue(members, "cut"), "true");
        }
    }
}

// Names thousands of characters long are cut, at whole characters, to
// leave the message the room of a few characters; the object stays whole.
TEST(RecordLine, JsonLongNamesAreCut) {
    const std::string huge(10000, 'n');
    const std::string quotes(10000, '"');
    // The members are references, and the strings made from "f.c" and "net" live as long as
    // `cases` only because the braces bind them directly. A constructor taking references would
    // leave them dangling.
    struct Case { const std::string& channel; const std::string& source; };
    const Case cases[] = {{huge, "f.c"}, {"net", quotes}, {quotes, huge}};
    for (const Case& c : cases) {
        RecordFields f = Fields(LineLayout::kJson);
        f.channel = c.channel.c_str();
        f.source_file = c.source.c_str();
        for (const char* message : {"hello", "hello, world, cut"}) {
            const std::string line = LineOf(f, kEvening, UINT64_MAX, "%s", message);
            const std::vector<JsonMember> members = ObjectOf(line);
            const std::string channel = JsonValue(members, "channel");
            const std::string source = JsonValue(members, "source");
            EXPECT_EQ(channel, c.channel.substr(0, channel.size()));
            EXPECT_EQ(source, c.source.substr(0, source.size()));
            // The names must be cut no more than needed. The bound is a third of the line because
            // an escaped quote takes two bytes, so a name of quotes that fills the line reads back
            // as about half as many characters.
            EXPECT_GT(channel.size() + source.size(), kLineCapacity / 3);
            const std::string msg = JsonValue(members, "msg");
            EXPECT_EQ(msg, std::string(message).substr(0, msg.size()));
            // "cut" must be there exactly when the message lost something. Names cut short do not
            // set it on their own.
            EXPECT_EQ(JsonValue(members, "cut") == "true", msg != message) << line;
        }
    }
}

// The concise filter reads the message as the host made it, with its line
// end and its quotes, beside the escaped one.
TEST(RecordLine, TheHostsMessageStaysBesideTheLine) {
    for (LineLayout layout : {LineLayout::kClassic, LineLayout::kJson}) {
        auto made = std::make_unique<JsonRecordLine>();
        const std::string line = LineIn(*made, Fields(layout), "pHandle:%s \"q\"\r\n", "00ab");
        // The message is looked at after the stamp, so neither the escaping nor the stamping may
        // change it. It is the formatted text, with "00ab" in place of the %s.
        EXPECT_STREQ(made->message, "pHandle:00ab \"q\"\r\n") << line;
    }
}

// A plain RecordLine, without memory of its own for the host's message,
// still makes a valid JSON line: it keeps less of a long message.
TEST(RecordLine, JsonInAPlainLineStaysValid) {
    const std::string long_text(5000, 'q');
    // LineOf would choose a JsonRecordLine for this layout, so the plain one is made here and
    // passed to LineIn.
    auto made = std::make_unique<RecordLine>();
    const std::string line = LineIn(*made, Fields(LineLayout::kJson), "%s", long_text.c_str());
    const std::vector<JsonMember> members = ObjectOf(line);
    EXPECT_EQ(JsonValue(members, "cut"), "true");
    EXPECT_GT(JsonValue(members, "msg").size(), 1500u);
    EXPECT_EQ(std::string(made->message), long_text.substr(0, std::string(made->message).size()));
}

// Code pages as the platform reads them at load, and the UTF-8 each makes.
class JsonCodePage : public ::testing::Test {
protected:
    // The code page is shared by the whole process. Without this, tests that run later would
    // convert their text with the last page set here.
    void TearDown() override { SetAnsiCodePage(AsciiCodePage()); }

    static CodePage Western() {
        // From 0xA0 up a byte has the value of its Unicode character, so 0xE9 becomes U+00E9,
        // written C3 A9. 0x80 is the euro sign, and 0x81 to 0x9F stay unmapped.
        CodePage page = AsciiCodePage();
        for (int b = 0xA0; b < 0x100; ++b) page.single[b] = static_cast<char16_t>(b);
        page.single[0x80] = 0x20AC;
        return page;
    }
    static CodePage TwoByte() {
        // The page keeps a pointer to this table, so it must outlive the call; a plain local would
        // leave the returned page dangling.
        static CodePagePairs pairs;
        for (auto& row : pairs) {
            for (char16_t& c : row) c = 0xFFFD;
        }
        // Rows count from lead byte 0x80, so 0x82 is row 2. The pair 82 A0 gives U+3041, or E3 81
        // 81 in UTF-8. The second byte of 83 5C is a backslash, which must not be escaped as one.
        pairs[0x82 - 0x80][0xA0] = 0x3041;
        pairs[0x83 - 0x80][0x5C] = 0x30BD;
        CodePage page = AsciiCodePage();
        page.lead[0x82] = page.lead[0x83] = true;
        page.single[0xB1] = 0xFF71;
        page.pairs = &pairs;
        return page;
    }
    static CodePage Utf8() {
        CodePage page = AsciiCodePage();
        page.utf8 = true;
        return page;
    }

    std::string MessageIn(const CodePage& page, const std::string& bytes) {
        // The page has to be set before the line is made, because the conversion happens while the
        // message is written into it.
        SetAnsiCodePage(page);
        return JsonValue(ObjectOf(LineOf(Fields(LineLayout::kJson), kEvening, 1, "%s", bytes.c_str())), "msg");
    }
};

TEST_F(JsonCodePage, ConvertsToUtf8AndReplacesWhatItCannotMap) {
    struct Case { CodePage page; std::string bytes; std::string utf8; };
    const std::string bad = "\xEF\xBF\xBD";
    // A lead byte without a valid partner is replaced alone, and the byte after it is read afresh:
    // 82 82 A0 gives one replacement and then U+3041, and a quote after 82 is still escaped. In
    // UTF-8 each byte of a bad sequence is replaced by itself, as for the overlong E0 80 80, the
    // surrogate ED A0 80 and F4 90 80 80, which lies above U+10FFFF.
    const Case cases[] = {
        {AsciiCodePage(), "a\x80z\xFF", "a" + bad + "z" + bad},
        {Western(), "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {Western(), "\x81\x9F", bad + bad},
        {TwoByte(), "\x82\xA0\x83\x5C", "\xE3\x81\x81\xE3\x82\xBD"},
        {TwoByte(), "\xB1", "\xEF\xBD\xB1"},
        {TwoByte(), "a\x82", "a" + bad},
        {TwoByte(), "\x82\"x", bad + "\"x"},
        {TwoByte(), "\x82\x5C", bad + "\\"},
        {TwoByte(), "\x82\x82\xA0", bad + "\xE3\x81\x81"},
        {Utf8(), "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {Utf8(), "\xC3", bad},
        {Utf8(), "\xC3x", bad + "x"},
        {Utf8(), "\xE0\x80\x80", bad + bad + bad},
        {Utf8(), "\xED\xA0\x80", bad + bad + bad},
        {Utf8(), "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {Utf8(), "\xC0\xAF\xFE", bad + bad + bad},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageIn(c.page, c.bytes), c.utf8) << c.bytes;
}

// Channel and source go through the same conversion as the message. The source's first character
// after the last backslash is itself not ASCII, so the base name must keep it whole.
TEST_F(JsonCodePage, NamesAreConvertedToo) {
    SetAnsiCodePage(Western());
    RecordFields f = Fields(LineLayout::kJson);
    f.channel = "r\xE9seau";
    f.source_file = "C:\\src\\\xE9t\xE9.cpp";
    const std::vector<JsonMember> members = ObjectOf(LineOf(f, kEvening, 1, "m"));
    EXPECT_EQ(JsonValue(members, "channel"), "r\xC3\xA9seau");
    EXPECT_EQ(JsonValue(members, "source"), "\xC3\xA9t\xC3\xA9.cpp");
}

}  // namespace
}  // namespace Taquil
