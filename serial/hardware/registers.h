// 8250/16450 register offsets and bits, and the 8259 ports the driver uses.
#pragma once

enum {
    UART_DATA = 0,        // receive buffer / transmit holding; divisor low with DLAB
    UART_IER = 1,         // interrupt enable; divisor high with DLAB
    UART_IIR = 2,         // interrupt identification (read)
    UART_LCR = 3,         // line control
    UART_MCR = 4,         // modem control
    UART_LSR = 5,         // line status
    UART_MSR = 6,         // modem status
};

enum {
    IER_RX_DATA = 0x01,

    IIR_ID_MASK = 0x07,
    IIR_RX_DATA = 0x04,

    LCR_TWO_STOP_BITS = 0x04,
    LCR_DLAB = 0x80,

    MCR_DTR = 0x01,
    MCR_RTS = 0x02,
    MCR_OUT2 = 0x08,

    LSR_THRE = 0x20,

    MSR_CTS = 0x10,
    MSR_RI = 0x40,
    MSR_DCD = 0x80,
};

enum {
    PIC_COMMAND = 0x20,
    PIC_MASK = 0x21,
    PIC_EOI = 0x20,
    PIC_IRQ3_BIT = 0x08,
    PIC_IRQ4_BIT = 0x10,
};

enum {
    VECTOR_IRQ3 = 0x0B,
    VECTOR_IRQ4 = 0x0C,
    COM1_STANDARD_BASE = 0x3F8,
};
