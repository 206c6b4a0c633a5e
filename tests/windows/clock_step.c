/* clock_step.so: moves the wall clock of a Linux process that preloads
 * it (LD_PRELOAD), for the Windows test of a step of the system time: every
 * CLOCK_REALTIME reading, which Wine's system time comes from, gets the
 * seconds that the file $CLOCK_STEP_FILE holds (none while there is no
 * such file). The monotonic clocks stay as they are. Built with the
 * host's compiler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static long step_seconds(void) {
    const char* path = getenv("CLOCK_STEP_FILE");
    FILE* f = path ? fopen(path, "r") : NULL;
    long seconds = 0;
    if (f) {
        if (fscanf(f, "%ld", &seconds) != 1) {
            seconds = 0;
        }
        fclose(f);
    }
    return seconds;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    static clock_gettime_fn real;
    if (real == NULL) {
        real = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
    }
    int result = real(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->tv_sec += step_seconds();
    }
    return result;
}
