#include "serial/hardware/board/pc_board.h"

#include <cstdio>
#include <cstdlib>

#include "serial/hardware/registers.h"

namespace board {

namespace {

[[noreturn]] void fail(const char* what, unsigned value) {
    std::fprintf(stderr, "PC board: %s (0x%X)\n", what, value);
    std::abort();
}

bool is_com(int com) {
    return com == 1 || com == 2;
}

} // namespace

PcBoard::PcBoard(const std::vector<UartSlot>& uarts, uint8_t pic_mask, uint16_t bios_com1,
                 uint16_t bios_com2)
    : bios_com_{bios_com1, bios_com2}, pic_(pic_mask) {
    slots_.reserve(uarts.size());
    for (const UartSlot& where : uarts) {
        if (where.irq > 7) {
            fail("a UART on a line the master 8259 does not have", where.irq);
        }
        slots_.push_back(Slot{where, std::make_unique<model::Uart8250>()});
        uint8_t irq = where.irq;
        slots_.back().uart->set_irq_listener([this, irq](bool) { irq_changed(irq); });
    }
}

PcBoard::Slot* PcBoard::slot_at(uint16_t port) {
    for (Slot& s : slots_) {
        if (port >= s.where.base && port < s.where.base + UART_REGISTER_COUNT) {
            return &s;
        }
    }
    return nullptr;
}

model::Uart8250* PcBoard::uart_for_base(uint16_t base) {
    for (Slot& s : slots_) {
        if (s.where.base == base) {
            return s.uart.get();
        }
    }
    return nullptr;
}

// --- ports -------------------------------------------------------------------

uint8_t PcBoard::port_read(uint16_t port) {
    settle();
    watcher_->before_read(port);
    uint8_t value = 0xFF; // nothing answers: the bus floats high
    if (Slot* s = slot_at(port)) {
        value = s->uart->read(static_cast<uint8_t>(port - s->where.base));
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        value = pic_.read(static_cast<uint8_t>(port - PIC_BASE));
    }
    watcher_->after_read(port, value);
    return value;
}

void PcBoard::port_write(uint16_t port, uint8_t value) {
    // Told first, so that what the write sets off comes after it.
    watcher_->before_write(port, value);
    if (Slot* s = slot_at(port)) {
        s->uart->write(static_cast<uint8_t>(port - s->where.base), value);
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        pic_.write(static_cast<uint8_t>(port - PIC_BASE), value);
    }
    watcher_->after_write(port, value);
    settle();
}

// --- the processor -----------------------------------------------------------

void PcBoard::interrupts_off() {
    watcher_->interrupt_flag_changing(false);
    interrupt_flag_ = false;
}

void PcBoard::interrupts_on() {
    watcher_->interrupt_flag_changing(true);
    interrupt_flag_ = true;
    // Inside a handler this changes nothing until its return, as an STI
    // just before IRET: settle() is already running further up.
    settle();
}

void PcBoard::set_vector(uint8_t number, hw_vector handler) {
    vectors_.set(number, handler);
    watcher_->vector_set(number, handler);
    settle();
}

void PcBoard::take_interrupt(int irq) {
    pic_.acknowledge(irq);
    uint8_t number = static_cast<uint8_t>(VECTOR_IRQ0 + irq);
    hw_vector handler = vectors_.get(number);
    watcher_->interrupt_taken(number, handler);

    isr_routine routine = vectors_.routine_of(handler);
    if (routine == nullptr) {
        // The BIOS default handler: it sends the end of interrupt and
        // returns. It does not touch the UART, so its line stays up.
        pic_.write(0, model::Pic8259::NON_SPECIFIC_EOI);
        return;
    }
    interrupt_flag_ = false; // the processor clears IF on entry
    routine();
    interrupt_flag_ = true;  // IRET gives back the flags of the interrupted code
}

// --- the BIOS table ----------------------------------------------------------

uint16_t PcBoard::bios_word(int com) {
    if (!is_com(com)) {
        return 0;
    }
    watcher_->bios_read(com);
    return bios_com_[com - 1];
}

void PcBoard::set_bios_word(int com, uint16_t base) {
    if (!is_com(com)) {
        fail("the BIOS table has COM1 and COM2 only", static_cast<unsigned>(com));
    }
    bios_com_[com - 1] = base;
}

// --- the interrupt controller ------------------------------------------------

// A line is up while any UART on it (or pulse_irq) holds it up.
void PcBoard::irq_changed(uint8_t irq) {
    bool level = pulsing_ & (1u << irq);
    for (const Slot& s : slots_) {
        if (s.where.irq == irq && s.uart->irq_output()) {
            level = true;
        }
    }
    uint8_t before = pic_.requests();
    pic_.set_line(irq, level);
    if (pic_.requests() & ~before) {
        settle(); // a new request
    }
}

void PcBoard::pulse_irq(uint8_t irq) {
    if (irq > 7) {
        fail("no such line on the master 8259", irq);
    }
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    pulsing_ |= bit;
    irq_changed(irq);
    pulsing_ &= static_cast<uint8_t>(~bit);
    irq_changed(irq);
}

void PcBoard::settle() {
    if (settling_) {
        return;
    }
    settling_ = true;
    for (;;) {
        int irq = interrupt_flag_ ? pic_.deliverable() : -1;
        if (irq >= 0) {
            take_interrupt(irq);
        } else if (!watcher_->deliver_one()) {
            break;
        }
    }
    settling_ = false;
}

} // namespace board
