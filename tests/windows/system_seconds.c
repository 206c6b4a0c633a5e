/* system_seconds.exe: prints the system time as seconds since 1970, for
 * the Windows test that sees clock_step.so move Wine's system time. */
#include <windows.h>

#include <stdio.h>

int main(void) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    unsigned long long units = ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
    printf("%llu\n", (units - 116444736000000000ULL) / 10000000ULL);
    return 0;
}
