// The Windows clocks the hosted board's calendar and tick clocks count on
// (serial/hardware/hosted/clocks.cpp): the performance counter, which
// never goes back, and the system time.
#include "windows/clocks.h"

#include "windows/win32.h"

namespace {

const int64_t NS_PER_SECOND = 1000000000;
const int64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000; // 1970-01-01 in 100 ns since 1601

int64_t counter_frequency() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return frequency;
}

} // namespace

namespace clocks {

int64_t monotonic_ns() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<int64_t>(static_cast<__int128>(c.QuadPart) * NS_PER_SECOND / counter_frequency());
}

int64_t time_of_day_ns() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    int64_t units = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (units - UNIX_EPOCH_IN_FILETIME) * 100;
}

} // namespace clocks
