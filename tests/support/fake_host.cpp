/*
 * Stands in for real serial lines and the platform under the hosted board. Most calls append a
 * text entry to one log shared by both lines and the platform, so a test can check order across
 * them. Replies come from public fields that the test sets beforehand.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <cstdio>

namespace testing_support {

namespace {

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

void FakeLine::note(const std::string& what) {
    log_.push_back("COM" + std::to_string(com_) + " " + what);
}

std::string FakeLine::open(const std::string& device, uint16_t divisor, uint8_t line_control) {
    note("open " + device + " divisor " + std::to_string(divisor) + " line control " + hex(line_control));
    // A refused open is still logged, but the line stays closed; an empty reason means success.
    open_ = refuse_with.empty();
    return refuse_with;
}

void FakeLine::apply_settings(uint16_t divisor, uint8_t line_control) {
    note("settings divisor " + std::to_string(divisor) + " line control " + hex(line_control));
}

void FakeLine::apply_modem_control(uint8_t modem_control) {
    note("modem control " + hex(modem_control));
}

hosted::ModemInputs FakeLine::modem_inputs() {
    note("modem inputs");
    return inputs;
}

void FakeLine::write_byte(uint8_t byte) {
    note("write " + hex(byte));
}

size_t FakeLine::read(uint8_t* into, size_t budget) {
    // Recorded even when nothing has arrived. With a budget of 4 and 6 bytes waiting, 4 are handed
    // over and 2 stay for the next read.
    budgets.push_back(budget);
    size_t n = std::min(budget, arrived.size());
    std::copy_n(arrived.begin(), n, into);
    arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void FakeLine::close() {
    note("close");
    open_ = false;
}

void FakeLine::release() {
    note("release");
    open_ = false;
}

void FakeLine::hang_up() {
    note("hang up");
}

hosted::DeviceChoice FakePlatform::device(int com) {
    // Ports count from 1, so only 1 and 2 are valid here.
    return devices[com - 1];
}

bool FakePlatform::idle_wait(int ms, bool lines_wanted) {
    log.push_back("idle wait " + std::to_string(ms) + " ms" + (lines_wanted ? ", lines too" : ""));
    return wake_from_wait;
}

uint16_t FakeBuffer::waiting = 0;
uint16_t FakeBuffer::room = 16383;

hosted::ReceiveBuffer FakeBuffer::view() {
    // The lambdas read the statics at each call, so a later change by the test shows through an
    // existing view.
    return hosted::ReceiveBuffer{[] { return waiting; }, [] { return room; }};
}

} // namespace testing_support
