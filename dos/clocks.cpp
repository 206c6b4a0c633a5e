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

// Within DOS's years every fourth year is a leap year, 2100 (year 120
// from 1980) excepted.
constexpr uint16_t YEAR_2100 = 2100 - 1980;

int32_t days_since_1980(uint16_t year, uint8_t month, uint8_t day) {
    static const uint16_t DAYS_BEFORE_MONTH[12] = {0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
    uint16_t years = static_cast<uint16_t>(year - 1980);
    // Leap days of the years before: one for each of 1980, 1984, ...
    uint16_t days = static_cast<uint16_t>(years * 365u + (years + 3u) / 4u - (years > YEAR_2100));
    if (month >= 1 && month <= 12) {
        days = static_cast<uint16_t>(days + DAYS_BEFORE_MONTH[month - 1]);
        if (month > 2 && years % 4 == 0 && years != YEAR_2100) {
            days = static_cast<uint16_t>(days + 1);
        }
    }
    return days + day - 1;
}

uint32_t last_raw_ticks;
uint32_t ticks_of_past_days;
uint32_t ticks_at_start;

// The BIOS count, the timer interrupt's: a single 32-bit read, which no
// interrupt can split.
inline uint32_t bios_tick_count() {
    uint32_t count;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:%c2, %0"
                 : "=r"(count)
                 : "r"(BIOS_SEGMENT), "i"(BIOS_TICK_COUNT)
                 : "memory");
    return count;
}

// DOS keeps its date and time from the BIOS tick count: while the count
// has not moved, neither has the calendar, and the DOS calls (each of
// which DOSBox makes cost a delay loop) and the date arithmetic can wait.
// The ring wait reads the calendar on every pass, so the test is one look
// at the count.
uint32_t calendar_tick;
int32_t calendar_reading;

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

// The reading is taken after the count: a tick in between only makes the
// next call read again.
__attribute__((noinline)) void take_calendar_reading(uint32_t tick) {
    calendar_tick = tick;
    calendar_reading = read_calendar();
}

} // namespace

int32_t platform_calendar_seconds() {
    uint32_t tick = bios_tick_count();
    if (tick != calendar_tick) {
        take_calendar_reading(tick);
    }
    return calendar_reading;
}

void dos_ticks_init() {
    take_calendar_reading(bios_tick_count());
    last_raw_ticks = bios_tick_count();
    ticks_at_start = last_raw_ticks;
    ticks_of_past_days = 0;
}

// The BIOS counter goes back to 0 at midnight. A reading below the one
// before is that wrap; the BIOS midnight flag (0040:0070) is no help,
// since DOS clears it whenever anyone asks for the time, our own calendar
// clock included. Readings are far less than a day apart.
int32_t platform_ticks() {
    uint32_t raw = bios_tick_count();
    if (raw < last_raw_ticks) {
        ticks_of_past_days += TICKS_PER_DAY;
    }
    last_raw_ticks = raw;
    return static_cast<int32_t>(ticks_of_past_days + raw - ticks_at_start);
}
