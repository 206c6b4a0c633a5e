/*
 * Keeps the chip's registers as plain fields and works out line status, interrupt identification
 * and the interrupt output from them on demand. Bus accesses, arriving bytes, modem inputs and the
 * transmitter hold change those fields, then end in irq_may_have_changed, which passes a changed
 * output level to the listener. Line side callbacks run in the middle of an operation, before that
 * last check, and may call back into the model. Nothing is replayed to a line side installed late.
 */
#include "serial/hardware/model/uart_8250.h"

#include <utility>

#include "serial/hardware/registers.h"

namespace model {

namespace {

// The bits of modem control the chip has.
constexpr uint8_t MCR_BITS = 0x1F;

} // namespace

Uart8250::Uart8250() = default;

// THRE and TEMT move together, as no shifting time is modelled. An idle chip reads 0x60, and 0x61
// with a byte waiting.
uint8_t Uart8250::line_status() const {
    uint8_t lsr = 0;
    if (data_ready_) {
        lsr |= LSR_DATA_READY;
    }
    if (overrun_error_) {
        lsr |= LSR_OVERRUN;
    }
    if (!thre_held_) {
        lsr |= LSR_THRE | LSR_TEMT;
    }
    return lsr;
}

uint8_t Uart8250::modem_status_inputs() const {
    return (cts_ ? MSR_CTS : 0) | (dsr_ ? MSR_DSR : 0) | (ri_ ? MSR_RI : 0) |
           (dcd_ ? MSR_DCD : 0);
}

// Changes nothing: the acknowledging is left to read(). With ier_ 0x03, a byte waiting and the
// THRE interrupt armed, this gives 0x04, and 0x02 once the byte is read.
uint8_t Uart8250::identification() const {
    // In the chip's priority order.
    if ((ier_ & IER_LINE_STATUS) && overrun_error_) {
        return IIR_LINE_STATUS;
    }
    if ((ier_ & IER_RX_DATA) && data_ready_) {
        return IIR_RX_DATA;
    }
    if ((ier_ & IER_THRE) && thre_interrupt_) {
        return IIR_THRE;
    }
    if ((ier_ & IER_MODEM_STATUS) && (msr_deltas_ & 0x0F)) {
        return IIR_MODEM_STATUS;
    }
    return IIR_NONE_PENDING;
}

bool Uart8250::irq_output() const {
    // Compare with IIR_NONE_PENDING (0x01), not with zero: a pending modem status interrupt
    // identifies itself as 0x00.
    return identification() != IIR_NONE_PENDING && (mcr_ & MCR_OUT2);
}

void Uart8250::tell_line_side_of_read(uint8_t reg) {
    // With DLAB set, offset 0 is the divisor latch, so reading it asks for no byte.
    bool receive_side = (reg == UART_DATA && !(lcr_ & LCR_DLAB)) || reg == UART_IIR || reg == UART_LSR;
    if (receive_side && line_.receive_side_read) {
        line_.receive_side_read();
    } else if (reg == UART_MSR && line_.modem_inputs_wanted) {
        line_.modem_inputs_wanted();
    }
}

uint8_t Uart8250::read(uint8_t offset) {
    uint8_t reg = static_cast<uint8_t>(offset & 7);
    // Must come before any register is sampled, so that a byte or input supplied by the callback
    // shows in this same read.
    tell_line_side_of_read(reg);
    uint8_t value = 0xFF;
    switch (reg) {
    case UART_DATA:
        if (lcr_ & LCR_DLAB) {
            value = dll_;
        } else {
            value = rbr_;
            // Frees the receive register. Until then receive() drops every new byte as an overrun.
            data_ready_ = false;
        }
        break;
    case UART_IER:
        value = (lcr_ & LCR_DLAB) ? dlm_ : ier_;
        break;
    case UART_IIR:
        value = identification();
        // If a higher-priority cause was reported instead, the THRE interrupt stays armed for a
        // later read.
        if (value == IIR_THRE) {
            thre_interrupt_ = false; // reading it is the acknowledgement
        }
        break;
    case UART_LCR:
        value = lcr_;
        break;
    case UART_MCR:
        value = mcr_;
        break;
    case UART_LSR:
        value = line_status();
        overrun_error_ = false;
        break;
    case UART_MSR:
        value = modem_status_inputs() | msr_deltas_;
        msr_deltas_ = 0;
        break;
    case UART_SCR:
        value = scr_;
        break;
    }
    irq_may_have_changed();
    return value;
}

void Uart8250::write(uint8_t offset, uint8_t value) {
    switch (offset & 7) {
    case UART_DATA:
        if (lcr_ & LCR_DLAB) {
            dll_ = value;
        } else {
            thre_interrupt_ = false;
            if (thre_held_) {
                held_byte_ = value; // replaces one still waiting
                held_byte_waiting_ = true;
            } else {
                transmit_now(value);
            }
        }
        break;
    case UART_IER:
        if (lcr_ & LCR_DLAB) {
            dlm_ = value;
        } else {
            // Needs the old ier_, so it precedes the store. Going from 0x01 to 0x03 arms the
            // interrupt; writing 0x03 again does not.
            bool thre_enabled_now = (value & IER_THRE) && !(ier_ & IER_THRE);
            ier_ = value & 0x0F;
            // Enabling the THRE interrupt with the register already empty
            // raises it at once, as the 16450 does.
            if (thre_enabled_now && !thre_held_) {
                thre_interrupt_ = true;
            }
        }
        break;
    case UART_LCR:
        lcr_ = value;
        if (!(lcr_ & LCR_DLAB)) {
            report_line_settings();
        }
        break;
    case UART_MCR:
        // Stored before the callback, which therefore sees the new value through modem_control().
        mcr_ = value & MCR_BITS;
        if (line_.modem_control) {
            line_.modem_control(mcr_);
        }
        break;
    case UART_SCR:
        scr_ = value;
        break;
    default:
        break; // IIR, LSR and MSR are not writable on a 16450
    }
    irq_may_have_changed();
}

void Uart8250::transmit_now(uint8_t byte) {
    // The byte moves on at once, so the holding register is empty again.
    thre_interrupt_ = true;
    if (line_.transmit) {
        line_.transmit(byte);
    }
}

void Uart8250::report_line_settings() {
    if (line_.line_settings) {
        line_.line_settings(divisor(), static_cast<uint8_t>(lcr_ & ~LCR_DLAB));
    }
}

void Uart8250::receive(uint8_t byte) {
    if (data_ready_) {
        overrun_error_ = true; // the receive register keeps the older byte
        // Unlike the error bit, which a line status read clears, this count is never reset.
        ++overruns_;
    } else {
        rbr_ = byte;
        data_ready_ = true;
    }
    irq_may_have_changed();
}

bool Uart8250::data_ready() const {
    return data_ready_;
}

uint32_t Uart8250::overruns() const {
    return overruns_;
}

void Uart8250::set_cts(bool on) {
    // Deltas build up until the modem status is read: CTS raised and dropped again in between
    // reads as low with its delta set.
    if (on != cts_) {
        msr_deltas_ |= MSR_DELTA_CTS;
    }
    cts_ = on;
    irq_may_have_changed();
}

void Uart8250::set_dsr(bool on) {
    if (on != dsr_) {
        msr_deltas_ |= MSR_DELTA_DSR;
    }
    dsr_ = on;
    irq_may_have_changed();
}

void Uart8250::set_ri(bool on) {
    if (ri_ && !on) {
        msr_deltas_ |= MSR_TRAILING_RI; // trailing edge only
    }
    ri_ = on;
    irq_may_have_changed();
}

void Uart8250::set_dcd(bool on) {
    if (on != dcd_) {
        msr_deltas_ |= MSR_DELTA_DCD;
    }
    dcd_ = on;
    irq_may_have_changed();
}

void Uart8250::hold_transmitter(bool held) {
    // Taken before thre_held_ is overwritten, so releasing a transmitter that was not held raises
    // nothing.
    bool released = thre_held_ && !held;
    thre_held_ = held;
    if (held) {
        thre_interrupt_ = false; // the register no longer reads empty
    }
    if (released) {
        if (held_byte_waiting_) {
            // Cleared before sending, so a callback that holds and releases again cannot send the
            // byte twice.
            held_byte_waiting_ = false;
            transmit_now(held_byte_);
        } else {
            thre_interrupt_ = true;
        }
    }
    irq_may_have_changed();
}

void Uart8250::set_line_side(LineSide side) {
    line_ = std::move(side);
}

uint8_t Uart8250::interrupt_enable() const {
    return ier_;
}

uint8_t Uart8250::line_control() const {
    return lcr_;
}

uint8_t Uart8250::modem_control() const {
    return mcr_;
}

uint16_t Uart8250::divisor() const {
    // For example, dlm_ 0x01 and dll_ 0x80 give 384, which is 300 bps.
    return static_cast<uint16_t>(dlm_ << 8 | dll_);
}

void Uart8250::set_irq_listener(std::function<void(bool level)> listener) {
    irq_listener_ = std::move(listener);
    // The present level becomes the baseline without a call: a listener attached while the output
    // is high first hears it fall.
    irq_reported_ = irq_output();
}

void Uart8250::irq_may_have_changed() {
    bool level = irq_output();
    if (level == irq_reported_) {
        return;
    }
    irq_reported_ = level; // before the call: the listener may re-enter
    if (irq_listener_) {
        irq_listener_(level);
    }
}

} // namespace model
