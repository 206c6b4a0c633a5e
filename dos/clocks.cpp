// The two clocks: calendar seconds from the DOS date and time, and timer
// ticks from the BIOS counter, kept increasing across midnight.
#include "dos/bios_data.h"
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "platform/services.h"

namespace {

// Calendar seconds count from 2044-01-01 00:00 local time, negative
// before it. DOS dates run from 1980 to 2107; from this midpoint every
// one of them fits a signed 32-bit count (about +-2.02e9), where seconds
// since 1980 would overflow in 2048.
constexpr int32_t DAYS_1980_TO_2044 = 23376;

bool leap_year(uint16_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t days_since_1980(uint16_t year, uint8_t month, uint8_t day) {
    static const uint16_t DAYS_BEFORE_MONTH[12] = {0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
    int32_t days = 0;
    for (uint16_t y = 1980; y < year; ++y) {
        days += leap_year(y) ? 366 : 365;
    }
    if (month >= 1 && month <= 12) {
        days += DAYS_BEFORE_MONTH[month - 1];
        if (month > 2 && leap_year(year)) {
            days += 1;
        }
    }
    return days + day - 1;
}

uint32_t last_raw_ticks;
uint32_t ticks_of_past_days;
uint32_t ticks_at_start;

uint32_t raw_ticks() {
    return far_peek32_atomic(BIOS_SEGMENT, BIOS_TICK_COUNT);
}

// DOS keeps its date and time from the BIOS tick count: while the count
// has not moved, neither has the calendar, and the DOS calls (each of
// which DOSBox makes cost a delay loop) and the date arithmetic can wait.
uint32_t calendar_raw_ticks;
int32_t calendar_reading;
bool calendar_read;

int32_t read_calendar() {
    // Read the date on both sides of the time, so that a midnight in
    // between cannot pair the new time with the old date.
    DosRegisters date;
    DosRegisters time;
    DosRegisters date_again = dos_call_cx_dx(0x2A00);
    do {
        date = date_again;
        time = dos_call_cx_dx(0x2C00);
        date_again = dos_call_cx_dx(0x2A00);
    } while (date_again.cx != date.cx || date_again.dx != date.dx);

    int32_t days = days_since_1980(date.cx, static_cast<uint8_t>(date.dx >> 8),
                                   static_cast<uint8_t>(date.dx & 0xFF)) -
                   DAYS_1980_TO_2044;
    int32_t hours = time.cx >> 8;
    int32_t minutes = time.cx & 0xFF;
    int32_t seconds = time.dx >> 8;
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

} // namespace

int32_t platform_calendar_seconds() {
    uint32_t raw = raw_ticks();
    if (!calendar_read || raw != calendar_raw_ticks) {
        // The reading is taken after the count: a tick in between only
        // makes the next call read again.
        calendar_reading = read_calendar();
        calendar_raw_ticks = raw;
        calendar_read = true;
    }
    return calendar_reading;
}

void dos_ticks_init() {
    last_raw_ticks = raw_ticks();
    ticks_at_start = last_raw_ticks;
    ticks_of_past_days = 0;
}

// The BIOS counter goes back to 0 at midnight. A reading below the one
// before is that wrap; the BIOS midnight flag (0040:0070) is no help,
// since DOS clears it whenever anyone asks for the time, our own calendar
// clock included. Readings are far less than a day apart.
int32_t platform_ticks() {
    uint32_t raw = raw_ticks();
    if (raw < last_raw_ticks) {
        ticks_of_past_days += TICKS_PER_DAY;
    }
    last_raw_ticks = raw;
    return static_cast<int32_t>(ticks_of_past_days + raw - ticks_at_start);
}
