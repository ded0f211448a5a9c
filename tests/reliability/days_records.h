// The messages of days_host.exe, which its tests recognise again: record i
// of a host tagged `tag` is "<tag> i<i> <padding>|", the padding's length
// varying with i so that a torn or mixed line cannot pass for another.
#pragma once

#include <string>

namespace TaquilTest {

inline std::string DaysMessage(const std::string& tag, int index) {
    std::string text = tag + " i" + std::to_string(index) + " ";
    text.append(static_cast<size_t>(index * 37 % 61), static_cast<char>('a' + index % 26));
    return text + "|";
}

}  // namespace TaquilTest
