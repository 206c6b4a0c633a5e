# Entry of the serial receive interrupt. The interrupt may arrive while
# DOS or the BIOS runs on a stack of its own, with any segment registers
# and with the upper half of ESP undefined: save what the compiled routine
# may change (the general registers and DS; it uses no string instruction,
# so ES and the direction flag do not matter to it, and it never touches
# FS and GS), take our own data segment and a private stack in our BSS,
# call the routine (a 32-bit near call in this mode), restore, IRET. The
# routine sends the end of interrupt itself. This runs for every received
# byte: at 115200 bps a 386SX-16 has about 60 instructions a byte for the
# whole interrupt, so each one here counts (PUSHAD is one, three PUSHes
# three).
        .code16
        .section .text.dos_isr_entry, "ax", @progbits
        .globl  dos_isr_entry
dos_isr_entry:
        pushal
        pushw   %ds
        movw    %cs, %ax
        movw    %ax, %ds
        # The routine enables interrupts as its last step, so a second
        # interrupt can arrive before we are back here; it then finds us
        # already on the private stack (the saved SS is not 0) and stays on
        # it, below our frame.
        cmpw    $0, isr_saved_ss
        jne     nested
        movl    %esp, isr_saved_esp
        movw    %ss, isr_saved_ss
        lssl    isr_stack_pointer, %esp
        calll   *dos_isr_routine
        cli
        lssl    isr_saved_esp, %esp
        movw    $0, isr_saved_ss
done:
        popw    %ds
        popal
        iretw
nested:
        calll   *dos_isr_routine
        cli
        jmp     done

        .section .data.dos_isr_entry, "aw", @progbits
        .globl  dos_isr_routine
        .globl  dos_isr_stack_segment
        .balign 4
dos_isr_routine:
        .long   0
isr_saved_esp:                  # ESP then SS, the layout LSS reads; SS 0
        .long   0               # while no interrupt is being served
isr_saved_ss:
        .word   0
        .balign 4
isr_stack_pointer:              # the private stack's top, then our segment
        .long   isr_stack_top   # (filled in by the hardware layer)
dos_isr_stack_segment:
        .word   0

        .section .bss.dos_isr_stack, "aw", @nobits
        .balign 4
isr_stack:
        .skip   1024
isr_stack_top:

        .section .note.GNU-stack, "", @progbits
