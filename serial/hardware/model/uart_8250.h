// A register-level model of the 8250/16450 UART as a PC sees it: the
// receive and transmit registers, DLAB and the divisor latch, interrupt
// enable and identification, line and modem control, line and modem
// status. No FIFO (a 16450).
//
// The model has two sides. The bus side is what port_in/port_out reach
// (read/write by register offset). The line side is what the far end
// drives: bytes arriving, the modem status inputs, and a LineSide
// listener that hears transmitted bytes and changes of the line settings
// and modem control outputs. The simulated PC drives the line side from a
// script; the Linux build drives it from a real tty.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace model {

// What the far end of the line hears. All optional.
struct LineSide {
    std::function<void(uint8_t byte)> transmit;
    // Divisor or line control changed (DLAB writes excluded).
    std::function<void(uint16_t divisor, uint8_t line_control)> line_settings;
    // Modem control register written (DTR bit 0, RTS bit 1, OUT2 bit 3...).
    std::function<void(uint8_t modem_control)> modem_control;
};

class Uart8250 {
public:
    Uart8250();

    // Bus side.
    uint8_t read(uint8_t offset);
    void write(uint8_t offset, uint8_t value);

    // Line side: a byte arrives. If the previous one was not read yet, it
    // is an overrun: the new byte is lost, as on the chip (the receive
    // register keeps the old one), the overrun error bit is set and the
    // model counts it.
    void receive(uint8_t byte);
    bool data_ready() const;
    uint32_t overruns() const;

    // Line side: modem status inputs (the delta bits of the modem status
    // register follow them).
    void set_cts(bool on);
    void set_dsr(bool on);
    void set_ri(bool on);
    void set_dcd(bool on);

    // Keep the transmit holding register from reading empty (a stuck or
    // slow transmitter). Transmission is otherwise immediate.
    void hold_transmitter(bool held);

    void set_line_side(LineSide side);
    // Every byte written to the transmit register, in order.
    const std::vector<uint8_t>& transmitted() const;

    // State, without side effects on the chip.
    uint8_t interrupt_enable() const;
    uint8_t line_control() const;
    uint8_t modem_control() const;
    uint16_t divisor() const;
    uint8_t identification() const; // what a read of IIR would give now
    // The interrupt output as wired on a PC: an interrupt pending and
    // OUT2 set.
    bool irq_output() const;

private:
    uint8_t rbr_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, lsr_ = 0x60, msr_ = 0, scr_ = 0;
    uint8_t dll_ = 0x0C, dlm_ = 0;
    bool thre_held_ = false;
    bool thre_interrupt_ = false;
    uint32_t overruns_ = 0;
    std::vector<uint8_t> transmitted_;
    LineSide line_;
};

} // namespace model
