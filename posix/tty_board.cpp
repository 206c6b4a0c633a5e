// The hardware layer on Linux: a PC-like machine around the 8250 model
// whose line side is a real tty. Two UARTs at the PC's bases (0x3F8 on
// IRQ4, 0x2F8 on IRQ3), the 8259 model (mask at 0x21, EOI at 0x20), the
// processor's interrupt flag, the vector table and the BIOS table, which
// opens the device of COMn ($TOLLSPOT_COMn, else /dev/ttyS0 and
// /dev/ttyS1).
//
// Interrupts run synchronously in the main thread: whenever the program
// touches the machine (a port, interrupts_on, a clock reading or key test
// through posix_lines_pump) the received bytes are handed to the UART one
// at a time, each as soon as its receive register is empty, and a UART
// interrupt that the gate lets through (interrupt flag on, IRQ unmasked,
// IER, OUT2; edge-triggered, one at a time until its end of interrupt)
// runs the handler on the IRQ's vector, as on a PC.
#include <stdlib.h>

#include <string>

#include "platform/services.h"
#include "posix_lines.h"
#include "serial/hardware/hal.h"
#include "serial/hardware/model/pic_8259.h"
#include "serial/hardware/model/uart_8250.h"
#include "serial/hardware/model/vector_table.h"
#include "posix/com_line.h"

namespace {

const uint16_t PIC_BASE = 0x20; // command port, then the mask register
const uint8_t MSR_OFFSET = 6;
const uint8_t MCR_OFFSET = 4;
const uint8_t MCR_OUT2 = 0x08;

struct Com {
    uint16_t base;
    uint8_t irq;
    int number;
    const char* default_device;
    model::Uart8250 uart;
    posix_hw::ComLine line;
    // The handler was on our IRQ's vector with OUT2 on: the port is in
    // use, and giving the vector back with OUT2 off closes the device.
    bool armed = false;
};

struct Machine {
    Com coms[2] = {{0x3F8, 4, 1, "/dev/ttyS0", {}, {}, false},
                   {0x2F8, 3, 2, "/dev/ttyS1", {}, {}, false}};
    bool interrupt_flag = true;
    model::Pic8259 pic{0xB8}; // IRQ3, IRQ4, IRQ5 and IRQ7 masked, as at boot
    model::VectorTable vectors;
    bool running = false; // feeding bytes or running a handler
    bool pumping = false;
};

Machine& machine() {
    static Machine* the_machine = new Machine(); // lives until the process ends
    return *the_machine;
}

Com* com_at(uint16_t port) {
    for (Com& com : machine().coms) {
        if (port >= com.base && port < com.base + 8) {
            return &com;
        }
    }
    return nullptr;
}

bool handler_on_vector(const Com& com) {
    const model::VectorTable& vectors = machine().vectors;
    return vectors.routine_of(vectors.get(static_cast<uint8_t>(8 + com.irq))) != nullptr;
}

// The IRQ line follows the UART's interrupt output.
void sample_irq(Com& com) {
    machine().pic.set_line(com.irq, com.uart.irq_output());
}

void take_interrupt(int irq) {
    Machine& m = machine();
    m.pic.acknowledge(irq);
    isr_routine routine = m.vectors.routine_of(m.vectors.get(static_cast<uint8_t>(8 + irq)));
    m.interrupt_flag = false;
    if (routine != nullptr) {
        routine();
    } else {
        m.pic.write(0, model::Pic8259::NON_SPECIFIC_EOI); // the BIOS's handler
    }
    m.interrupt_flag = true; // the return from the interrupt
}

// Hands queued bytes to the UARTs and serves the interrupts they raise,
// until nothing more can happen without the program.
void run_machine() {
    Machine& m = machine();
    if (m.running) {
        return; // a handler is running: it finishes first
    }
    m.running = true;
    for (;;) {
        bool progress = false;
        for (Com& com : m.coms) {
            auto& queue = com.line.queue();
            if (!queue.empty() && !com.uart.data_ready()) {
                com.uart.receive(queue.front());
                queue.pop_front();
                progress = true;
            }
            sample_irq(com);
        }
        int irq = m.interrupt_flag ? m.pic.deliverable() : -1;
        if (irq >= 0) {
            take_interrupt(irq);
            for (Com& com : m.coms) {
                sample_irq(com);
            }
            progress = true;
        }
        if (!progress) {
            break;
        }
    }
    m.running = false;
}

// Closes the device once the port is given up: the handler is no longer
// on the IRQ's vector and OUT2 is off.
void close_if_released(Com& com) {
    bool in_use = handler_on_vector(com) && (com.uart.modem_control() & MCR_OUT2);
    if (in_use) {
        com.armed = true;
    } else if (com.armed && !handler_on_vector(com) && !(com.uart.modem_control() & MCR_OUT2)) {
        com.armed = false;
        com.line.close();
    }
}

void refresh_modem_inputs(Com& com) {
    posix_hw::ModemInputs in = com.line.modem_inputs();
    com.uart.set_cts(in.cts);
    com.uart.set_dsr(in.dsr);
    com.uart.set_ri(in.ri);
    com.uart.set_dcd(in.dcd);
}

void connect_line_side(Com& com) {
    model::LineSide side;
    side.transmit = [&com](uint8_t byte) { com.line.write_byte(byte); };
    side.line_settings = [&com](uint16_t divisor, uint8_t line_control) {
        com.line.apply_settings(divisor, line_control);
    };
    side.modem_control = [&com](uint8_t modem_control) { com.line.apply_modem_control(modem_control); };
    com.uart.set_line_side(side);
}

void report_open_failure(const std::string& device, const std::string& reason) {
    std::string line = "tollspot: " + device + ": " + reason + "\n";
    platform_write(CONSOLE_STDERR, line.data(), static_cast<uint16_t>(line.size()));
}

} // namespace

uint8_t port_in(uint16_t port) {
    posix_lines_pump();
    Machine& m = machine();
    uint8_t value = 0xFF; // nothing decodes this port
    if (Com* com = com_at(port)) {
        uint8_t offset = static_cast<uint8_t>(port - com->base);
        if (offset == MSR_OFFSET) {
            refresh_modem_inputs(*com);
        }
        value = com->uart.read(offset);
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        value = m.pic.read(static_cast<uint8_t>(port - PIC_BASE));
    }
    run_machine();
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    posix_lines_pump();
    Machine& m = machine();
    if (Com* com = com_at(port)) {
        uint8_t offset = static_cast<uint8_t>(port - com->base);
        com->uart.write(offset, value);
        if (offset == MCR_OFFSET) {
            close_if_released(*com);
        }
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        m.pic.write(static_cast<uint8_t>(port - PIC_BASE), value);
    }
    run_machine();
}

void interrupts_off() {
    machine().interrupt_flag = false;
}

void interrupts_on() {
    machine().interrupt_flag = true;
    posix_lines_pump();
    run_machine();
}

hw_vector get_vector(uint8_t vector) {
    return machine().vectors.get(vector);
}

void set_vector(uint8_t vector, hw_vector handler) {
    Machine& m = machine();
    m.vectors.set(vector, handler);
    for (Com& com : m.coms) {
        if (8 + com.irq == vector) {
            close_if_released(com);
        }
    }
    run_machine();
}

hw_vector vector_of(isr_routine routine) {
    return machine().vectors.vector_of(routine);
}

uint16_t lookup_com_base(int16_t n) {
    if (n != 1 && n != 2) {
        return 0;
    }
    Com& com = machine().coms[n - 1];
    if (com.line.is_open()) {
        return com.base;
    }
    std::string variable = "TOLLSPOT_COM" + std::to_string(n);
    const char* configured = getenv(variable.c_str());
    if (configured != nullptr && *configured == '\0') {
        report_open_failure("COM" + std::to_string(n), "no device (" + variable + " is empty)");
        return 0;
    }
    std::string device = configured != nullptr ? configured : com.default_device;
    std::string reason = com.line.open(device, com.uart.divisor(), com.uart.line_control());
    if (!reason.empty()) {
        report_open_failure(device, reason);
        return 0;
    }
    connect_line_side(com);
    static bool release_registered = false;
    if (!release_registered) {
        // Termios and locks given back at exit also for library clients.
        release_registered = atexit(posix_lines_release_all) == 0;
    }
    return com.base;
}

size_t posix_lines_pump() {
    Machine& m = machine();
    if (m.pumping || m.running) {
        return 0;
    }
    m.pumping = true;
    size_t taken = 0;
    for (Com& com : m.coms) {
        taken += com.line.read_available();
    }
    m.pumping = false;
    run_machine();
    return taken;
}

int posix_lines_wait_fds(pollfd* fds, int capacity) {
    int count = 0;
    for (Com& com : machine().coms) {
        int fd = com.line.wait_fd();
        if (fd >= 0 && count < capacity) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    return count;
}

int posix_lines_backlog() {
    for (Com& com : machine().coms) {
        if (!com.line.queue().empty()) {
            return 1;
        }
    }
    return 0;
}

void posix_lines_release_all() {
    for (Com& com : machine().coms) {
        com.armed = false;
        com.line.close();
    }
}
