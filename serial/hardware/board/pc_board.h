// The PC board of the simulated backend: the UARTs at their bases on
// their IRQ lines, the master 8259, the processor's interrupt flag, the
// vector table and the BIOS table, and the processor taking an interrupt.
// The simulated PC (sim/) and the hosted board of Linux and Windows
// (serial/hardware/hosted/) both run the driver on it; each adds only its
// line side through a BoardWatcher and the UARTs' line sides (a script
// and a timeline; a serial line of the host).
//
// The wiring is a real PC's: a UART's interrupt output (pending and OUT2)
// drives its IRQ line at the 8259 (edge-triggered: the request follows the
// line until it is taken, so one whose line drops first is withdrawn); the
// handler installed on vector 8 + IRQ runs only while the interrupt flag
// is on and the line is unmasked, at once when those conditions all hold,
// else as soon as they do. No interrupt is taken while a handler runs, nor
// one of the same or a lower priority while one is in service (until its
// end of interrupt). A vector that holds no routine of the program stands
// for the BIOS's default handler, which sends the end of interrupt.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "serial/hardware/hal.h"
#include "serial/hardware/model/pic_8259.h"
#include "serial/hardware/model/uart_8250.h"
#include "serial/hardware/model/vector_table.h"

namespace board {

struct UartSlot {
    uint16_t base;
    uint8_t irq; // 0-7, a line of the master 8259
};

// What a platform adds to the board. Every hook is optional.
class BoardWatcher {
public:
    virtual ~BoardWatcher() = default;
    virtual void before_read(uint16_t /*port*/) {}
    virtual void after_read(uint16_t /*port*/, uint8_t /*value*/) {}
    virtual void before_write(uint16_t /*port*/, uint8_t /*value*/) {}
    virtual void after_write(uint16_t /*port*/, uint8_t /*value*/) {}
    // interrupts_off()/interrupts_on() called; the flag still as before.
    virtual void interrupt_flag_changing(bool /*on*/) {}
    virtual void vector_set(uint8_t /*number*/, hw_vector /*handler*/) {}
    virtual void interrupt_taken(uint8_t /*number*/, hw_vector /*handler*/) {}
    // The BIOS table is about to be read for COMn (n 1 or 2).
    virtual void bios_read(int /*com*/) {}
    // Makes one thing happen on the line side that is due now (a byte
    // handed to a UART, say); false when nothing is.
    virtual bool deliver_one() { return false; }
};

class PcBoard {
public:
    static constexpr uint16_t PIC_BASE = 0x20; // command port, then the mask

    PcBoard(const std::vector<UartSlot>& uarts, uint8_t pic_mask, uint16_t bios_com1,
            uint16_t bios_com2);
    PcBoard(const PcBoard&) = delete;
    PcBoard& operator=(const PcBoard&) = delete;

    void set_watcher(BoardWatcher* watcher) { watcher_ = watcher; }

    // What the program does: the hardware access layer.
    uint8_t port_read(uint16_t port);
    void port_write(uint16_t port, uint8_t value);
    void interrupts_off();
    void interrupts_on();
    hw_vector get_vector(uint8_t number) const { return vectors_.get(number); }
    void set_vector(uint8_t number, hw_vector handler);
    hw_vector vector_of(isr_routine routine) { return vectors_.vector_of(routine); }
    // The program's routine that vector `number` runs, or null (a BIOS
    // handler).
    isr_routine routine_on(uint8_t number) const { return vectors_.routine_of(vectors_.get(number)); }
    uint16_t bios_word(int com);

    // The board's state, for the platforms and the tests.
    size_t uart_count() const { return slots_.size(); }
    model::Uart8250& uart_at(size_t index) { return *slots_[index].uart; }
    const UartSlot& slot(size_t index) const { return slots_[index].where; }
    model::Uart8250* uart_for_base(uint16_t base);
    void set_bios_word(int com, uint16_t base);
    const model::Pic8259& pic() const { return pic_; }
    bool interrupt_flag() const { return interrupt_flag_; }
    // True while the board is serving interrupts or the line side (a
    // handler may be running).
    bool busy() const { return settling_; }
    // Raise and drop a line with no UART behind it: taken if it can be at
    // once, else withdrawn. A line a UART holds up sees no edge.
    void pulse_irq(uint8_t irq);
    // Takes the interrupts that can be taken and lets the line side
    // deliver what is due, until nothing more can happen now. Never
    // re-entered: a call made while it runs returns at once, and the
    // running one picks up whatever that call would have done.
    void settle();

private:
    struct Slot {
        UartSlot where;
        std::unique_ptr<model::Uart8250> uart;
    };

    Slot* slot_at(uint16_t port);
    void irq_changed(uint8_t irq);
    void take_interrupt(int irq);

    std::vector<Slot> slots_;
    uint16_t bios_com_[2];
    model::Pic8259 pic_;
    model::VectorTable vectors_;
    uint8_t pulsing_ = 0; // lines pulse_irq holds up, one bit per line
    bool interrupt_flag_ = true;
    bool settling_ = false;
    BoardWatcher none_;
    BoardWatcher* watcher_ = &none_;
};

// The board the program runs on now. Defined by what uses the board (the
// simulated PC, the hosted board).
PcBoard& current();

} // namespace board
