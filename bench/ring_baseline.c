/* The yardstick of the Linux benchmarks: the least a C program can do for
 * the same job. It opens $TOLLSPOT_COM2, makes it raw at 19200 bps, says
 * it is waiting, waits in poll for up to 7 s while it looks for RING in
 * what the line sends, says what it found, gives the line its settings
 * back and exits with 1 (RING) or 0. No locks, no keyboard, no UART. */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static long long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static void say(const char* text) {
    (void)!write(1, text, strlen(text));
}

int main(void) {
    const char* device = getenv("TOLLSPOT_COM2");
    int fd = device ? open(device, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    struct termios saved, raw;
    if (fd < 0 || tcgetattr(fd, &saved) != 0) {
        return 9;
    }
    raw = saved;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&raw, B19200);
    tcsetattr(fd, TCSANOW, &raw);
    say("Waiting 7 seconds for RING.\n");

    static const char RING[] = "RING";
    int matched = 0, found = 0;
    long long deadline = now_ms() + 7000;
    while (!found) {
        long long left = deadline - now_ms();
        if (left <= 0) {
            break;
        }
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0) {
            continue;
        }
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n && !found; ++i) {
            matched = buffer[i] == RING[matched] ? matched + 1 : (buffer[i] == 'R' ? 1 : 0);
            found = matched == 4;
        }
    }
    say(found ? "RING detected.\n" : "Nothing detected.\n");
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    return found ? 1 : 0;
}
