// A host for the hosted board with nothing real behind it: lines that
// record what the board does to them and hold bytes a test puts there,
// a platform that records its calls, and a receive buffer whose fill a
// test sets. Each call is one line of a log, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/hardware/hosted/hosted_board.h"
#include "serial/hardware/hosted/line.h"

namespace testing_support {

class FakeLine : public hosted::Line {
public:
    FakeLine(std::vector<std::string>& log, int com) : log_(log), com_(com) {}

    std::string open(const std::string& device, uint16_t divisor, uint8_t line_control) override;
    bool is_open() const override { return open_; }
    void apply_settings(uint16_t divisor, uint8_t line_control) override;
    void apply_modem_control(uint8_t modem_control) override;
    hosted::ModemInputs modem_inputs() override;
    void write_byte(uint8_t byte) override;
    size_t read(uint8_t* into, size_t budget) override;
    void close() override;
    void release() override;
    void hang_up() override;

    std::string refuse_with;        // open fails with this reason when set
    hosted::ModemInputs inputs{true, true, false, false};
    std::deque<uint8_t> arrived;    // bytes on the line, not yet read
    std::vector<size_t> budgets;    // what each read was allowed

private:
    void note(const std::string& what);

    std::vector<std::string>& log_;
    int com_;
    bool open_ = false;
};

class FakePlatform : public hosted::Platform {
public:
    FakePlatform() : lines_{{log, 1}, {log, 2}} {}

    hosted::Line& line(int com) override { return lines_[com - 1]; }
    hosted::DeviceChoice device(int com) override;
    const char* program_name() override { return "client"; }
    void say(const std::string& line) override { said += line; }
    void begin_open() override { log.push_back("begin open"); }
    void end_open(bool opened) override { log.push_back(opened ? "end open: opened" : "end open: refused"); }
    bool stop_requested() override { return stop; }
    void take_keys() override { log.push_back("take keys"); }
    bool idle_wait(int ms, bool lines_wanted) override;
    // The board's tests read no clock.
    int64_t monotonic_ns() override { return 0; }
    int64_t time_of_day_ns() override { return 0; }

    FakeLine& fake_line(int com) { return lines_[com - 1]; }

    std::vector<std::string> log;
    std::string said;                  // everything said on stderr
    hosted::DeviceChoice devices[2] = {{"fake1", ""}, {"fake2", ""}};
    bool stop = false;
    bool wake_from_wait = false;       // idle_wait says it was woken

private:
    FakeLine lines_[2];
};

// The receive buffer the board sees: its fill and its room, set by a test.
struct FakeBuffer {
    static uint16_t waiting;
    static uint16_t room;
    static hosted::ReceiveBuffer view();
};

} // namespace testing_support
