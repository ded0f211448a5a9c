// A strict reader of one JSON text (RFC 8259), for the tests of the JSON
// layout: it takes only what the grammar allows, valid UTF-8 in shortest
// form without surrogates, no raw control character in a string, escapes
// of surrogates only in pairs, no duplicate names, nothing after the value
// but white space. Free of Windows headers and of GoogleTest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TaquilTest {

// A top-level object's members in their order: each name with its value,
// a string's decoded to UTF-8, any other value as its text.
struct JsonMember {
    std::string name;
    std::string value;
    // Tells a string from a bare literal whose text is the same: "true" in quotes and plain true
    // both give the value true.
    bool is_string = false;
};

// A recursive-descent reader over one shared position, `at`. Each reading method starts on the
// first byte of its piece and, when it succeeds, leaves `at` just past it. ReadObject resets the
// state, so one checker can read several texts in turn.
class JsonChecker {
public:
    // Reads `text` as one JSON text whose value is an object; false with
    // `error` saying where when it is not valid.
    bool ReadObject(const std::string& text, std::vector<JsonMember>& members, std::string& error) {
        in = &text;
        at = 0;
        fault.clear();
        members.clear();
        SkipSpace();
        // The brace is checked here because Object steps over its first byte without looking at
        // it.
        bool ok = Peek() == '{' && Object(&members);
        if (ok) {
            SkipSpace();
            if (at != text.size()) ok = Fail("text after the value");
        } else if (fault.empty()) {
            // Reached only when the first byte after white space is no brace; a failure inside
            // Object has already set its own fault.
            Fail("no object");
        }
        error = fault;
        return ok && fault.empty();
    }

private:
    // Keeps the first fault, which is the innermost, so callers that fail in turn can't replace
    // it. It returns false so that a caller can return its result directly.
    bool Fail(const char* what) {
        if (fault.empty()) fault = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }
    // The cast keeps the end apart from the data: a byte FF gives 255, while only the end of the
    // text gives -1.
    int Peek() const { return at < in->size() ? static_cast<unsigned char>((*in)[at]) : -1; }
    void SkipSpace() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++at;
    }
    bool Expect(char c) {
        if (Peek() != static_cast<unsigned char>(c)) return Fail("unexpected byte");
        ++at;
        return true;
    }

    // A string comes back decoded, anything else as the slice of source it covered, inner spaces
    // included: [1, 2] gives "[1, 2]".
    bool Value(std::string& text, bool& is_string) {
        SkipSpace();
        const size_t start = at;
        is_string = false;
        const int c = Peek();
        bool ok;
        if (c == '"') {
            is_string = true;
            return String(text);
        } else if (c == '{') {
            ok = Object(nullptr);
        } else if (c == '[') {
            ok = Array();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            ok = Number();
        } else {
            // Literal notes no fault when it doesn't match, so the words can be tried in turn and
            // only the last step reports.
            ok = Literal("true") || Literal("false") || Literal("null") || Fail("no value");
        }
        text = in->substr(start, at - start);
        return ok;
    }

    // Matches a prefix only: of "truex" it takes four bytes, and the x then fails in the caller,
    // which wants a comma or a closing bracket.
    bool Literal(const char* word) {
        const std::string w(word);
        if (in->compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    }

    bool Digits() {
        if (!(Peek() >= '0' && Peek() <= '9')) return Fail("digit expected");
        while (Peek() >= '0' && Peek() <= '9') ++at;
        return true;
    }

    bool Number() {
        if (Peek() == '-') ++at;
        // A leading zero stands alone. In [012] the number ends after 0, and the array then fails
        // on the 1 as an unexpected byte.
        if (Peek() == '0') {
            ++at;
        } else if (!Digits()) {
            return false;
        }
        if (Peek() == '.') {
            ++at;
            if (!Digits()) return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at;
            if (Peek() == '+' || Peek() == '-') ++at;
            if (!Digits()) return false;
        }
        return true;
    }

    bool Array() {
        ++at;
        SkipSpace();
        // An empty array is accepted only here. After a comma the loop demands a value, so [1,]
        // fails with "no value".
        if (Peek() == ']') {
            ++at;
            return true;
        }
        for (;;) {
            std::string text;
            bool is_string;
            if (!Value(text, is_string)) return false;
            SkipSpace();
            if (Peek() == ']') {
                ++at;
                return true;
            }
            if (!Expect(',')) return false;
        }
    }

    // Nested objects pass null for `members`: their members are checked, duplicates included, but
    // not handed out.
    bool Object(std::vector<JsonMember>* members) {
        ++at;
        SkipSpace();
        if (Peek() == '}') {
            ++at;
            return true;
        }
        std::vector<std::string> names;
        for (;;) {
            SkipSpace();
            JsonMember member;
            if (Peek() != '"') return Fail("name expected");
            if (!String(member.name)) return false;
            for (const std::string& name : names) {
                if (name == member.name) return Fail("duplicate name");
            }
            names.push_back(member.name);
            SkipSpace();
            if (!Expect(':')) return false;
            if (!Value(member.value, member.is_string)) return false;
            if (members != nullptr) members->push_back(std::move(member));
            SkipSpace();
            if (Peek() == '}') {
                ++at;
                return true;
            }
            if (!Expect(',')) return false;
        }
    }

    // Expects a scalar value; String has ruled out surrogates before calling. For example E9
    // becomes C3 A9: E9 >> 6 is 3, and its low six bits are 29.
    static void PutUtf8(uint32_t c, std::string& out) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    bool Hex4(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Peek();
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return Fail("bad \\u escape");
            }
            value = value << 4 | digit;
            ++at;
        }
        return true;
    }

    // One UTF-8 character of a string, shortest form, a scalar value.
    bool Utf8(std::string& out) {
        const int lead = Peek();
        size_t count;
        uint32_t value;
        uint32_t lowest;
        // C0 and C1 could only begin overlong forms, and leads from F5 up would exceed 10FFFF, so
        // neither is in a range here.
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 2, value = static_cast<uint32_t>(lead & 0x1F), lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 3, value = static_cast<uint32_t>(lead & 0x0F), lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 4, value = static_cast<uint32_t>(lead & 0x07), lowest = 0x10000;
        } else {
            return Fail("byte that starts no UTF-8 character");
        }
        for (size_t i = 1; i < count; ++i) {
            // Looks ahead without moving `at`, so a fault names the character's lead byte.
            const size_t p = at + i;
            if (p >= in->size() || (static_cast<unsigned char>((*in)[p]) & 0xC0) != 0x80) {
                return Fail("torn UTF-8 sequence");
            }
            value = value << 6 | (static_cast<unsigned char>((*in)[p]) & 0x3F);
        }
        // E0 80 AF, for instance, gives 2F, below the 800 that three bytes must reach.
        if (value < lowest) return Fail("overlong UTF-8 sequence");
        // ED A0 80 gives D800, a surrogate, and F4 90 80 80 gives 110000, past the last code
        // point; both have valid lead and continuation bytes.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return Fail("UTF-8 of no scalar value");
        out.append(*in, at, count);
        at += count;
        return true;
    }

    bool String(std::string& out) {
        out.clear();
        ++at;
        for (;;) {
            const int c = Peek();
            if (c < 0) return Fail("string without its end");
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20) return Fail("raw control character in a string");
            if (c >= 0x80) {
                if (!Utf8(out)) return false;
                continue;
            }
            ++at;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const int e = Peek();
            // At the end of the text this goes one past it; the default case steps back, so the
            // fault's position is right and `at` never stays beyond the size.
            ++at;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t unit;
                if (!Hex4(unit)) return false;
                // A low half is refused here because a valid one is consumed below together with
                // its high half.
                if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("lone low surrogate escape");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32_t low;
                    // If Hex4 fails, its own fault stands, since Fail keeps the first.
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return Fail("high surrogate escape without its low one");
                    }
                    // D83D with DE00 gives 10000 + (3D << 10) + 200 = 1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(unit, out);
                break;
            }
            default:
                --at;
                return Fail("unknown escape");
            }
        }
    }

    // Points at the caller's text, which must live as long as the ReadObject call.
    const std::string* in = nullptr;
    size_t at = 0;
    std::string fault;
};

// The members of a JSON object line, or empty with `error` set.
inline std::vector<JsonMember> ReadJsonObject(const std::string& text, std::string& error) {
    std::vector<JsonMember> members;
    JsonChecker checker;
    // Members read before the fault are dropped. An empty object also gives an empty list, so
    // `error` is what tells the two apart.
    if (!checker.ReadObject(text, members, error)) members.clear();
    return members;
}

// A member's value by name; `found` false when there is none.
inline std::string JsonValue(const std::vector<JsonMember>& members, const std::string& name, bool* found = nullptr) {
    for (const JsonMember& m : members) {
        if (m.name == name) {
            if (found != nullptr) *found = true;
            return m.value;
        }
    }
    if (found != nullptr) *found = false;
    // A member holding an empty string gives the same result; `found` separates the cases.
    return "";
}

}  // namespace TaquilTest
