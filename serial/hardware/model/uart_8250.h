// A register-level model of the 8250/16450 UART as a PC sees it: the
// receive and transmit registers, DLAB and the divisor latch, interrupt
// enable and identification, line and modem control, line and modem
// status. No FIFO (a 16450).
//
// Loopback (MCR bit 4) is not modelled: the bit is stored and read back,
// but the outputs are not turned back into the inputs. The driver never
// sets it.
//
// The model has two sides. The bus side is what port_in/port_out reach
// (read/write by register offset). The line side is what the far end
// drives: bytes arriving, the modem status inputs, and a LineSide
// listener that hears transmitted bytes and changes of the line settings
// and modem control outputs, and is told before the program reads the
// receive side or the modem status (a far end that is read on demand).
// The simulated PC drives the line side from a script; the hosted board
// (Linux, Windows) from a serial line of the host.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace model {

// What the far end of the line hears. All optional.
struct LineSide {
    std::function<void(uint8_t byte)> transmit;
    // The effective divisor and line control (DLAB bit left out), told at
    // every line control write that leaves DLAB clear: the divisor, set
    // while DLAB is on, takes effect with the write that turns DLAB off.
    std::function<void(uint16_t divisor, uint8_t line_control)> line_settings;
    // Modem control register written (DTR bit 0, RTS bit 1, OUT2 bit 3...).
    std::function<void(uint8_t modem_control)> modem_control;
    // The program is about to read the receive side: the receive register
    // (DLAB clear), the interrupt identification or the line status. A
    // line side that hands bytes over on demand gives what has arrived
    // (receive), so that a program polling the chip sees it.
    std::function<void()> receive_side_read;
    // The program is about to read the modem status register. A line side
    // that reads its inputs on demand sets them now (set_cts ...).
    std::function<void()> modem_inputs_wanted;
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
    // slow transmitter). Transmission is otherwise immediate. A byte
    // written while held waits in the register (a second one replaces it,
    // as on the chip) and goes out on release.
    void hold_transmitter(bool held);

    void set_line_side(LineSide side);

    // State, without side effects on the chip.
    uint8_t interrupt_enable() const;
    uint8_t line_control() const;
    uint8_t modem_control() const;
    uint16_t divisor() const;
    uint8_t identification() const; // what a read of IIR would give now
    // The interrupt output as wired on a PC: an interrupt pending and
    // OUT2 set.
    bool irq_output() const;

    // Told whenever irq_output() changes, after the operation that changed
    // it is complete (the listener may call back into the model). The
    // simulated PC wires this to its interrupt controller's input.
    void set_irq_listener(std::function<void(bool level)> listener);

private:
    uint8_t modem_status_inputs() const;
    uint8_t line_status() const;
    void transmit_now(uint8_t byte);
    void report_line_settings();
    void tell_line_side_of_read(uint8_t reg);
    void irq_may_have_changed();

    // Bus-visible registers.
    uint8_t rbr_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, scr_ = 0;
    uint8_t dll_ = 0x0C, dlm_ = 0; // 9600 bps after power-up
    // Line status, kept as flags; THRE and TEMT follow thre_held_.
    bool data_ready_ = false;
    bool overrun_error_ = false;
    // Modem status: the inputs and the delta bits (bits 0-3 of MSR).
    bool cts_ = false, dsr_ = false, ri_ = false, dcd_ = false;
    uint8_t msr_deltas_ = 0;
    // Transmitter.
    bool thre_held_ = false;
    bool held_byte_waiting_ = false;
    uint8_t held_byte_ = 0;
    bool thre_interrupt_ = false; // armed until IIR reports it or THR is written
    uint32_t overruns_ = 0;
    LineSide line_;
    std::function<void(bool)> irq_listener_;
    bool irq_reported_ = false;
};

} // namespace model
