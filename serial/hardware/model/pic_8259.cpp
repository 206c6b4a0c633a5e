// The master 8259A: requests, mask, in service, end of interrupt.
#include "serial/hardware/model/pic_8259.h"

namespace model {

namespace {
constexpr uint8_t COMMAND_OFFSET = 0;
constexpr uint8_t MASK_OFFSET = 1;

uint8_t bit(int line) {
    return static_cast<uint8_t>(1u << line);
}
} // namespace

Pic8259::Pic8259(uint8_t mask) : mask_(mask) {}

uint8_t Pic8259::read(uint8_t offset) const {
    return offset == MASK_OFFSET ? mask_ : requests_;
}

void Pic8259::write(uint8_t offset, uint8_t value) {
    if (offset == MASK_OFFSET) {
        mask_ = value;
    } else if (offset == COMMAND_OFFSET) {
        // The two ends of interrupt; setup, rotation and register
        // select commands are ignored.
        int line = value == NON_SPECIFIC_EOI        ? highest_in_service()
                   : (value & 0xF8) == SPECIFIC_EOI ? value & 7
                                                    : -1;
        if (line >= 0) {
            in_service_ &= static_cast<uint8_t>(~bit(line));
        }
    }
}

void Pic8259::set_line(uint8_t line, bool level) {
    uint8_t b = bit(line);
    if (level && !(lines_ & b)) {
        requests_ |= b;
    } else if (!level) {
        requests_ &= static_cast<uint8_t>(~b); // dropped before the acknowledge
    }
    lines_ = static_cast<uint8_t>(level ? (lines_ | b) : (lines_ & ~b));
}

int Pic8259::deliverable() const {
    uint8_t ready = static_cast<uint8_t>(requests_ & ~mask_);
    for (int line = 0; line < 8; ++line) {
        if (in_service_ & bit(line)) {
            return -1; // this one and all below wait for its end of interrupt
        }
        if (ready & bit(line)) {
            return line;
        }
    }
    return -1;
}

void Pic8259::acknowledge(int line) {
    requests_ &= static_cast<uint8_t>(~bit(line));
    in_service_ |= bit(line);
}

int Pic8259::highest_in_service() const {
    for (int line = 0; line < 8; ++line) {
        if (in_service_ & bit(line)) {
            return line;
        }
    }
    return -1;
}

} // namespace model
