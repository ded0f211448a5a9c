#include "channel/local_clock.h"

#include <windows.h>

namespace Taquil {

void ReadSystemLocalTime(LocalTime& now) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    now.year = st.wYear;
    now.month = st.wMonth;
    now.day = st.wDay;
    now.hour = st.wHour;
    now.minute = st.wMinute;
    now.second = st.wSecond;
    now.millisecond = st.wMilliseconds;
}

}  // namespace Taquil
