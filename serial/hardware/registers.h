// The PC's serial hardware by name: 8250/16450 register offsets from a
// UART's base and their bits, the 8259's ports, and the serial IRQs'
// vectors. The one table the driver, the chip models and every backend
// use.
#pragma once

enum {
    UART_DATA = 0, // receive buffer / transmit holding; divisor low with DLAB
    UART_IER = 1,  // interrupt enable; divisor high with DLAB
    UART_IIR = 2,  // interrupt identification (read)
    UART_LCR = 3,  // line control
    UART_MCR = 4,  // modem control
    UART_LSR = 5,  // line status
    UART_MSR = 6,  // modem status
    UART_SCR = 7,  // scratch
    UART_REGISTER_COUNT = 8,
};

enum {
    IER_RX_DATA = 0x01,
    IER_THRE = 0x02,
    IER_LINE_STATUS = 0x04,
    IER_MODEM_STATUS = 0x08,

    IIR_ID_MASK = 0x07,
    IIR_NONE_PENDING = 0x01,
    IIR_MODEM_STATUS = 0x00,
    IIR_THRE = 0x02,
    IIR_RX_DATA = 0x04,
    IIR_LINE_STATUS = 0x06,

    LCR_WORD_LENGTH = 0x03, // data bits minus 5
    LCR_TWO_STOP_BITS = 0x04,
    LCR_PARITY_ENABLE = 0x08,
    LCR_EVEN_PARITY = 0x10,
    LCR_STICK_PARITY = 0x20,
    LCR_DLAB = 0x80,

    MCR_DTR = 0x01,
    MCR_RTS = 0x02,
    MCR_OUT1 = 0x04,
    MCR_OUT2 = 0x08, // connects the UART's interrupt line to the 8259
    MCR_LOOP = 0x10,

    LSR_DATA_READY = 0x01,
    LSR_OVERRUN = 0x02,
    LSR_THRE = 0x20,
    LSR_TEMT = 0x40,

    MSR_DELTA_CTS = 0x01,
    MSR_DELTA_DSR = 0x02,
    MSR_TRAILING_RI = 0x04,
    MSR_DELTA_DCD = 0x08,
    MSR_CTS = 0x10,
    MSR_DSR = 0x20,
    MSR_RI = 0x40,
    MSR_DCD = 0x80,
};

enum {
    PIC_COMMAND = 0x20,
    PIC_MASK = 0x21,
    PIC_EOI = 0x20, // non-specific end of interrupt
    PIC_IRQ3_BIT = 0x08,
    PIC_IRQ4_BIT = 0x10,
};

enum {
    VECTOR_IRQ0 = 0x08, // the master 8259's lines are on vectors 8 + IRQ
    VECTOR_IRQ3 = 0x0B,
    VECTOR_IRQ4 = 0x0C,
    COM1_STANDARD_BASE = 0x3F8,
    COM2_STANDARD_BASE = 0x2F8,
};
