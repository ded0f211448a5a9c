// The names of the rows that the goals and ratios refer to.
#pragma once

namespace TaquilBench {

// Workload::name is a std::string, so comparing it with one of these compares text; == between two
// of these pointers would compare addresses.
constexpr const char* kWriteFile3 = "WriteFile alone, line of 3 conversions";
constexpr const char* kWriteFile7 = "WriteFile alone, line of 7 conversions";
constexpr const char* kThreadsWriteFile7 = "WriteFile alone, beside the threads";
constexpr const char* kFloor3 = "floor, 3 conversions";
constexpr const char* kFloor7 = "floor, 7 conversions";
constexpr const char* kWritten3 = "Taquil written, 3 conversions";
constexpr const char* kWritten7 = "Taquil written, 7 conversions";
// The %.2f is literal text, like the %p below: print such a name through %s, not as the format
// itself.
constexpr const char* kWriteFileFixed = "WriteFile alone, line of a %.2f";
constexpr const char* kWrittenFixed = "Taquil written, 2 conversions and a %.2f";
constexpr const char* kWriteFilePointer = "WriteFile alone, line of a %p";
constexpr const char* kWrittenPointer = "Taquil written, 2 conversions and a %p";
constexpr const char* kWriteFile64 = "WriteFile alone, line of a 64-byte message";
constexpr const char* kWritten64 = "Taquil written, 64-byte message";
constexpr const char* kWritten7Sized = "Taquil written, 7 conv., 1 GiB limit";
constexpr const char* kWritten7Rotating = "Taquil written, 7 conv., 20 KiB limit";
// Also begins with kGrowthFilteredPrefix, so a match on that shorter prefix takes in these names
// too.
constexpr const char* kFilteredPrefix = "Taquil filtered, name of ";
constexpr const char* kMsvcrt7 = "formatter msvcrt _vsnprintf, 7 conversions";
constexpr const char* kMingw7 = "formatter MinGW vsnprintf, 7 conversions";
constexpr const char* kSpdlogSt = "spdlog st, flush per record, 7 conv.";
constexpr const char* kSpdlogMt = "spdlog mt, flush per record, 7 conv.";
constexpr const char* kFloorFourFiles = "floor 4 threads, 4 files";
constexpr const char* kFourChannels = "Taquil 4 threads, 4 channels";
// Singular "thread": joining kThreadsPrefix, "1" and kThreadsSuffix gives "Taquil 1 threads, 1
// channel", which does not match.
constexpr const char* kOneThread = "Taquil 1 thread, 1 channel";
// With 8 before the suffix this makes "Taquil 8 threads, 1 channel"; the prefix alone also fits
// kWritten3 and kFourChannels.
constexpr const char* kThreadsPrefix = "Taquil ";
constexpr const char* kThreadsSuffix = " threads, 1 channel";
constexpr const char* kSpdlogFourThreads = "spdlog mt 4 threads, 1 logger";
// kWritten3 and kWritten7 start with this text too, so the prefix alone does not single out a row.
constexpr const char* kGrowthWrittenPrefix = "Taquil written, ";
constexpr const char* kGrowthFilteredPrefix = "Taquil filtered, ";

}  // namespace TaquilBench
