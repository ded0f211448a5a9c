// The tests' strict JSON reader: it must refuse what a lenient parser lets
// through, or the layout's tests would pass over broken lines.
#include "support/json_checker.h"

#include <gtest/gtest.h>

#include <string>

namespace TaquilTest {
namespace {

TEST(JsonChecker, TakesValidObjectsAndDecodesTheirStrings) {
    struct Case { std::string text; std::string msg; };
    const Case cases[] = {
        {R"({"msg":"plain"})", "plain"},
        {" {\"msg\" : \"a\\\"b\\\\c\\/d\" , \"n\":-0.5e+3}\r\n", "a\"b\\c/d"},
        {R"({"msg":"\b\f\n\r\t\u0001\u00e9"})", "\b\f\n\r\t\x01\xC3\xA9"},
        {R"({"msg":"\ud83d\ude00","a":[1,{"b":null},true,false]})", "\xF0\x9F\x98\x80"},
        {"{\"msg\":\"\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"}", "\xE2\x82\xAC\xF0\x9F\x98\x80\x7F"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::vector<JsonMember> members = ReadJsonObject(c.text, error);
        EXPECT_TRUE(error.empty()) << c.text << ": " << error;
        EXPECT_EQ(JsonValue(members, "msg"), c.msg) << c.text;
    }
}

TEST(JsonChecker, RefusesWhatTheGrammarDoesNotAllow) {
    const std::string cases[] = {
        "",
        "[]",
        "{",
        R"({"msg":"a")",
        R"({"msg":"a"} x)",
        R"({"msg":"a",})",
        R"({"msg" "a"})",
        R"({msg:"a"})",
        R"({"msg":'a'})",
        "{\"msg\":\"a\nb\"}",            // a raw line end
        "{\"msg\":\"a\x01\"}",           // a raw control character
        "{\"msg\":\"\x1f\"}",
        "{\"msg\":\"\xC3\"}",            // a torn sequence at the end
        "{\"msg\":\"\xE2\x82\"}",
        "{\"msg\":\"\xE2\x82x\"}",
        "{\"msg\":\"\x80\"}",            // a continuation byte alone
        "{\"msg\":\"\xC0\xAF\"}",        // overlong
        "{\"msg\":\"\xE0\x80\xAF\"}",
        "{\"msg\":\"\xED\xA0\x80\"}",    // a surrogate in UTF-8
        "{\"msg\":\"\xF4\x90\x80\x80\"}",  // beyond U+10FFFF
        "{\"msg\":\"\xFF\"}",
        R"({"msg":"\x"})",
        R"({"msg":"\u00g0"})",
        R"({"msg":"\ud800"})",
        R"({"msg":"\udc00"})",
        R"({"msg":"a\"})",
        R"({"n":01})",
        R"({"n":1.})",
        R"({"n":+1})",
        R"({"n":tru})",
        R"({"a":1,"a":2})",
    };
    for (const std::string& text : cases) {
        std::string error;
        ReadJsonObject(text, error);
        EXPECT_FALSE(error.empty()) << "taken: " << text;
    }
}

}  // namespace
}  // namespace TaquilTest
