// A model of the PC's master 8259A as the BIOS leaves it: edge-triggered,
// fully nested, IRQ0 the highest priority. Bus side: the command port
// (offset 0) and the mask register (offset 1). Line side: the eight
// request inputs. Processor side: which request would interrupt now, and
// its acknowledge. The processor's interrupt flag is not the chip's.
//
// Edge-triggered as on the chip: a rising edge sets the line's request
// bit, which then follows the line until the acknowledge, so a request
// whose line drops first is withdrawn. After the acknowledge the line must
// drop and rise again to ask anew.
//
// Commands: 0x20 ends the highest-priority interrupt in service, 0x60 + n
// ends line n's; the rest are ignored (the BIOS did the setup). A read of
// the command port gives the request register, the chip's default read.
#pragma once

#include <cstdint>

namespace model {

class Pic8259 {
public:
    static constexpr uint8_t NON_SPECIFIC_EOI = 0x20;
    static constexpr uint8_t SPECIFIC_EOI = 0x60; // | line

    explicit Pic8259(uint8_t mask);

    // Bus side.
    uint8_t read(uint8_t offset) const;
    void write(uint8_t offset, uint8_t value);

    // Line side: request input `line` (0-7) is at `level` now.
    void set_line(uint8_t line, bool level);

    // The line that would interrupt now, or -1: the highest-priority
    // unmasked request above every line in service.
    int deliverable() const;
    // The processor takes `line`'s interrupt: request to in service.
    void acknowledge(int line);

    // State, one bit per line.
    uint8_t mask() const { return mask_; }
    uint8_t requests() const { return requests_; }
    uint8_t in_service() const { return in_service_; }
    // The highest-priority line in service, or -1.
    int highest_in_service() const;

private:
    uint8_t mask_;
    uint8_t requests_ = 0;
    uint8_t in_service_ = 0;
    uint8_t lines_ = 0; // the inputs as they are now, for edges
};

} // namespace model
