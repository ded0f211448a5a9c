/*
 * Feeds messages through the concise filter and checks which of them it lets through and which
 * values it latches. The filter remembers earlier messages in a ConciseState owned by the caller,
 * so a verdict depends on what came before, and the order of the messages matters. In the expected
 * results the first handle or port value is the reference, a later one becomes the latest, and
 * messages pass while the two agree or no later one exists. One test runs a table of sequences for
 * the verdicts; the others read the state to see where values are cut.
 */
#include "channel/concise_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Taquil {
namespace {

struct Step {
    std::string message;
    bool written;
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

TEST(ConciseFilter, SequencesOfMessages) {
    const std::string h1 = "pHandle:AAAAAAAAAAAAAAAA";
    const std::string h2 = "pHandle:BBBBBBBBBBBBBBBB";
    // The steps of a sequence build on each other. After pHandle:A and pHandle:B, "ModuleVersion
    // pHandle:C" is dropped and the next pHandle:C passes: this fits C becoming the new reference
    // while B is still the latest value, until C arrives a second time.
    const Sequence sequences[] = {
        {"no handle or port: everything passes",
         {{"hello", true}, {"world", true}, {"", true}}},
        {"a second handle drops until the first comes back",
         {{"open " + h1, true}, {"open " + h2, false}, {"plain", false}, {"again " + h1, true},
          {"plain", true}, {"port:80", false}}},
        {"handle then port in one message: dropped unless equal",
         {{h1 + " Port:8080", false}, {"plain", false}}},
        {"equal texts in one message pass",
         {{"port:1234 pHandle:1234", true}}},
        {"Port: followed by a blank latches the empty value",
         {{"Port:80", true}, {"Port: 81", false}, {"port:", false}, {"Port:80", true}}},
        {"empty reference passes only empty latest values",
         {{"Port: x", true}, {"port:", true}, {"Port:1", false}}},
        {"upper-case handle keyword and lower-case module version are no keywords",
         {{"PHandle:AAAA", true}, {"PHandle:BBBB", true}, {"moduleversion pHandle:A", true},
          {"pHandle:B", false}}},
        {"handle values differ by letter case",
         {{"pHandle:abc", true}, {"pHandle:ABC", false}}},
        {"a message ending early latches the shorter handle",
         {{"pHandle:12", true}, {"pHandle:12", true}, {"pHandle:123", false}}},
        {"a handle value holding Port: latches both, in order",
         {{"pHandle:xPort:77zzzzzzzzzz", false}, {"port:77", false}}},
        {"module version while a second handle is being dropped, then a new handle",
         {{"pHandle:A", true}, {"pHandle:B", false}, {"ModuleVersion pHandle:C", false},
          {"pHandle:C", true}, {"pHandle:B", false}}},
        {"module version while a second handle is being dropped, naming that handle, passes",
         {{"pHandle:A", true}, {"pHandle:B", false}, {"ModuleVersion pHandle:B", true}}},
        {"module version before any value changes nothing",
         {{"ModuleVersion 1.2", true}, {"pHandle:A", true}, {"ModuleVersion", true}, {"pHandle:B", true},
          {"pHandle:C", false}}},
        {"keywords without word boundaries: report: and Export: are ports",
         {{"report:5", true}, {"Export:6", false}, {"port:5", true}}},
        {"a port of more than 19 digits is latched as its first 19",
         {{"port:12345678901234567890", true}, {"port:1234567890123456789", true},
          {"port:1234567890123456788", false}}},
    };
    for (const Sequence& sequence : sequences) {
        // A fresh state for each sequence, kept across its steps, so no value carries over from
        // one sequence to the next.
        ConciseState state;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            EXPECT_EQ(PassesConciseFilter(state, step.message.c_str()), step.written)
                << sequence.what << ", message " << i << ": " << step.message;
        }
    }
}

TEST(ConciseFilter, HandleValueIsSixteenCharacters) {
    ConciseState state;
    PassesConciseFilter(state, "pHandle:0123456789abcdefXYZ");
    EXPECT_STREQ(state.first_value, "0123456789abcdef");
    EXPECT_TRUE(state.have_first);
    // One value fills only the reference; the latest stays unset until another value arrives.
    EXPECT_FALSE(state.have_latest);
}

TEST(ConciseFilter, KeywordInsideAHandleValueIsFoundToo) {
    ConciseState state;
    EXPECT_FALSE(PassesConciseFilter(state, "pHandle:xPort:77zzzzzzzzzz"));
    // The handle value is the 16 characters after its keyword, with "Port:77" inside them. The
    // search also looks within that value, so 77 becomes the latest, differs from the reference
    // and drops the message.
    EXPECT_STREQ(state.first_value, "xPort:77zzzzzzzz");
    EXPECT_STREQ(state.latest_value, "77");
}

TEST(ConciseFilter, LongDigitRunsStayInsideTheField) {
    ConciseState state;
    const std::string digits(5000, '7');
    PassesConciseFilter(state, ("port:" + digits).c_str());
    // The second message is needed to fill the latest value, as the first one went into the
    // reference.
    PassesConciseFilter(state, ("Port:" + digits).c_str());
    EXPECT_EQ(std::string(state.first_value), std::string(19, '7'));
    EXPECT_EQ(std::string(state.latest_value), std::string(19, '7'));
}

}  // namespace
}  // namespace Taquil
