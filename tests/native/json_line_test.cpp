// The JSON layout over random records under the sanitizers: any bytes in
// the message and the names, any code page, stamp, offset and sequence
// number make one valid JSON object within the line cap, and its message
// reads back as the host's, whole or cut.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "line/code_page.h"
#include "line/record_line.h"
#include "support/crt_formatter_model.h"
#include "support/json_checker.h"

namespace Taquil {
namespace {

// A one-byte page: 0xA0 to 0xFF stand for the code points of the same number. Two bytes below them
// lie outside Latin-1, so that one byte can grow to two or three in UTF-8, as 0x80 does when it
// becomes U+20AC.
CodePage Western() {
    CodePage page = AsciiCodePage();
    for (int b = 0xA0; b < 0x100; ++b) page.single[b] = static_cast<char16_t>(b);
    page.single[0x80] = 0x20AC;
    page.single[0x9F] = 0x0178;
    return page;
}

CodePage TwoByte() {
    // Static because the page holds only a pointer to the table, and copies of the page are used
    // after this function returns.
    static CodePagePairs pairs;
    for (int lead = 0; lead < 128; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            // No entry reaches the surrogates: the highest, lead 127 with trail 255, is 0x4E00 +
            // 0x7FFF = 0xCDFF. Trails below 0x40 and 0x7F itself have no character and give
            // U+FFFD.
            pairs[lead][trail] = trail >= 0x40 && trail != 0x7F ? static_cast<char16_t>(0x4E00 + lead * 256 + trail)
                                                                : char16_t{0xFFFD};
        }
    }
    CodePage page = AsciiCodePage();
    for (int b = 0x81; b <= 0x9F; ++b) page.lead[b] = true;
    for (int b = 0xA1; b <= 0xDF; ++b) page.single[b] = static_cast<char16_t>(0xFF61 + b - 0xA1);
    page.pairs = &pairs;
    return page;
}

CodePage Utf8() {
    CodePage page = AsciiCodePage();
    page.utf8 = true;
    return page;
}

// Needs no four-byte form, because it is given the entries of a code page, which are set as
// char16_t. U+20AC takes the last branch: 0xE0 with 2, 0x80 with 2 and 0x80 with 0x2C give E2 82
// AC.
void PutUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What a one-byte code page makes of `bytes`, a byte at a time.
std::string OneByteUtf8(const CodePage& page, const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) PutUtf8(page.single[b], out);
    return out;
}

// None of the three sources yields a NUL, so c_str() later hands over the whole text. The
// remainder of r by 3 picks the source and the quotient picks the byte, so one random number
// serves both.
std::string RandomBytes(std::mt19937& random, size_t length) {
    static const char kHostile[] = "\"\\\r\n\x01\x1f\x7f\x80\x81\x9f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xed\xa0\xff";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const unsigned r = random();
        const char c = r % 3 == 0 ? kHostile[r / 3 % (sizeof kHostile - 1)]
                       : r % 3 == 1 ? static_cast<char>(1 + r / 3 % 255)
                                    : static_cast<char>('a' + r / 3 % 26);
        text += c;
    }
    return text;
}

std::string Made(RecordLine& made, const RecordFields& fields, const LocalTime& time, uint64_t sequence,
                 const char* format, ...) {
    va_list args;
    va_start(args, format);
    MakeRecordLine(fields, format, args, TaquilTest::kCrtModel, made);
    va_end(args);
    size_t size = 0;
    const char* text = StampRecordLine(made, time, sequence, size);
    return std::string(text, size);
}

TEST(PureJsonLine, RandomRecordsMakeValidObjects) {
    const CodePage pages[] = {AsciiCodePage(), Western(), TwoByte(), Utf8()};
    const char* const names[] = {"time", "seq", "level", "channel", "source", "line", "pid", "tid", "msg", "cut"};
    std::mt19937 random(20261231);
    for (int round = 0; round < 4000; ++round) {
        const size_t page = random() % 4;
        SetAnsiCodePage(pages[page]);
        const size_t lengths[] = {random() % 40, random() % 4100, 3900 + random() % 400, 20000};
        // The length of 20000 is a candidate only in every fiftieth round, where the divisor is 4
        // and not 3.
        const std::string message = RandomBytes(random, lengths[random() % (round % 50 == 0 ? 4 : 3)]);
        const std::string channel = RandomBytes(random, random() % 8 == 0 ? 3000 + random() % 2000 : random() % 30);
        const std::string source = RandomBytes(random, random() % 8 == 0 ? 3000 : random() % 30);
        RecordFields fields;
        fields.severity = static_cast<int32_t>(random() % 9) - 1;
        fields.channel = channel.c_str();
        fields.source_file = source.c_str();
        fields.line = static_cast<int32_t>(random());
        fields.process_id = random();
        fields.thread_id = random();
        fields.layout = LineLayout::kJson;
        fields.stamps = static_cast<TimeStamps>(1 + random() % 3);
        // Days stop at 28 so that the date exists in every month. The last field runs from -720 to
        // 840, as the remainder by 1561 is at most 1560.
        const LocalTime time = {static_cast<int32_t>(1602 + random() % 7000), static_cast<int32_t>(1 + random() % 12),
                                static_cast<int32_t>(1 + random() % 28), static_cast<int32_t>(random() % 24),
                                static_cast<int32_t>(random() % 60), static_cast<int32_t>(random() % 60),
                                static_cast<int32_t>(random() % 1000),
                                static_cast<int32_t>(random() % 1561) - 720};
        const uint64_t sequence = (static_cast<uint64_t>(random()) << 32 | random()) >> (random() % 64);
        const bool own_memory = random() % 4 != 0;
        std::unique_ptr<RecordLine> made(own_memory ? new JsonRecordLine : new RecordLine);
        const std::string line = Made(*made, fields, time, sequence, "%s", message.c_str());

        ASSERT_LE(line.size(), kLineCapacity);
        ASSERT_EQ(line.find('\n'), line.size() - 1) << round;
        ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
        std::string error;
        const std::vector<TaquilTest::JsonMember> members = TaquilTest::ReadJsonObject(line, error);
        ASSERT_TRUE(error.empty()) << "round " << round << ": " << error;
        ASSERT_GE(members.size(), 9u);
        for (size_t m = 0; m < members.size(); ++m) ASSERT_EQ(members[m].name, names[m]) << round;
        ASSERT_EQ(members[1].value, std::to_string(sequence));

        // The host's message as it made it (a cut one ends with the line
        // end of the whole), then as "msg" shows it.
        const std::string host = made->message;
        // A cut message of 4000 bytes is compared over its first 3998, as its last two may be the
        // line end and not the bytes at that place in the original.
        const size_t kept = host.size() < 2 ? 0 : host.size() - 2;
        ASSERT_EQ(host.substr(0, kept), message.substr(0, kept));
        // Takes off one line end and nothing more: "ab\r\n" leaves "ab", "ab\n\n" leaves "ab\n",
        // and "ab\r" stays as it is, because a lone \r is no line end.
        std::string body = message;
        if (!body.empty() && body.back() == '\n') body.pop_back();
        if (!body.empty() && body.back() == '\r' && message.back() == '\n') body.pop_back();
        const bool cut = members.size() == 10;
        const std::string msg = members[8].value;
        // Pages 0 and 1 are the one-byte ones, so the order of `pages` matters here. For the
        // others the text of "msg" is not compared.
        if (page <= 1) {
            const std::string whole = OneByteUtf8(pages[page], body);
            if (cut) {
                ASSERT_EQ(msg, whole.substr(0, msg.size())) << round;
                ASSERT_LT(msg.size(), whole.size()) << round;
            } else {
                ASSERT_EQ(msg, whole) << round;
            }
        }
        // Without this, a JsonRecordLine that lost the end of the message but showed no "cut"
        // would pass on the two-byte and UTF-8 pages, where the text is not compared.
        if (own_memory && !cut) {
            ASSERT_EQ(host.size(), message.size()) << round;
        }
    }
    // The code page outlives the test, so later tests in the same program need the ASCII one back.
    SetAnsiCodePage(AsciiCodePage());
}

}  // namespace
}  // namespace Taquil
