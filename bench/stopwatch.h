// Elapsed time from QueryPerformanceCounter.
#pragma once

#include <windows.h>

namespace TaquilBench {

// Starts timing when constructed; Seconds can be read repeatedly without stopping it. Ticks are
// divided by the counter's frequency: 5,000,000 at 10 MHz give 0.5.
class Stopwatch {
public:
    Stopwatch() { QueryPerformanceCounter(&start_); }

    double Seconds() const {
        LARGE_INTEGER now;
        LARGE_INTEGER frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency.QuadPart);
    }

private:
    LARGE_INTEGER start_;
};

}  // namespace TaquilBench
