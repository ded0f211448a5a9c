// Channel names made up for lookup tests.
#pragma once

#include <cstddef>
#include <string>

namespace TaquilTest {

// A name of `length` bytes whose last byte tells it from every other name
// of that length, so that names differ in their final partial word.
inline std::string NameOf(size_t length, char last) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (i * 7) % 26);
    if (length > 0) name.back() = last;
    return name;
}

}  // namespace TaquilTest
