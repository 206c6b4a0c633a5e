/* A wall clock that a test steps, loaded with LD_PRELOAD: once the file
 * $CLOCK_SHIM_STEP_FILE exists, CLOCK_REALTIME, time() and gettimeofday()
 * read $CLOCK_SHIM_STEP_SECONDS later (or, negative, earlier) than the
 * system's clock, as after an NTP step or date -s. The monotonic clocks
 * are left as they are. Loaded, it makes $CLOCK_SHIM_STEP_FILE.loaded, so
 * that a test sees that it runs under the shim. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long step_seconds(void) {
    const char* file = getenv("CLOCK_SHIM_STEP_FILE");
    const char* seconds = getenv("CLOCK_SHIM_STEP_SECONDS");
    if (file == NULL || seconds == NULL || access(file, F_OK) != 0) {
        return 0;
    }
    return strtol(seconds, NULL, 10);
}

__attribute__((constructor)) static void say_loaded(void) {
    const char* file = getenv("CLOCK_SHIM_STEP_FILE");
    char loaded[4096];
    if (file != NULL && snprintf(loaded, sizeof loaded, "%s.loaded", file) < (int)sizeof loaded) {
        close(open(loaded, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
}

static int system_clock(clockid_t id, struct timespec* ts) {
    static int (*real)(clockid_t, struct timespec*);
    if (real == NULL) {
        real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
    }
    return real(id, ts);
}

int clock_gettime(clockid_t id, struct timespec* ts) {
    int result = system_clock(id, ts);
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) {
        ts->tv_sec += step_seconds();
    }
    return result;
}

time_t time(time_t* out) {
    struct timespec ts;
    system_clock(CLOCK_REALTIME, &ts);
    time_t now = ts.tv_sec + step_seconds();
    if (out != NULL) {
        *out = now;
    }
    return now;
}

int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz;
    struct timespec ts;
    system_clock(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec + step_seconds();
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}
