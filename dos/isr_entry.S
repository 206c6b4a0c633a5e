# Entry of the serial receive interrupt. The interrupt may arrive while
# DOS or the BIOS runs on a stack of its own, with any segment registers
# and with the upper half of ESP undefined: save everything, take our own
# data segment and a private stack in our BSS, call the compiled routine
# (a 32-bit near call in this mode), restore, IRET. The routine sends the
# end of interrupt itself.
        .code16
        .section .text.dos_isr_entry, "ax", @progbits
        .globl  dos_isr_entry
dos_isr_entry:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        # The routine enables interrupts as its last step, so a second
        # interrupt can arrive before we are back here; it then finds us
        # already on the private stack and stays on it, below our frame.
        cmpb    $0, isr_active
        jne     nested
        movb    $1, isr_active
        movl    %esp, isr_saved_esp
        movw    %ss, isr_saved_ss
        movw    %ax, %ss
        movl    $isr_stack_top, %esp
        calll   *dos_isr_routine
        cli
        lssl    isr_saved_esp, %esp
        movb    $0, isr_active
        jmp     done
nested:
        calll   *dos_isr_routine
        cli
done:
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iretw

        .section .data.dos_isr_entry, "aw", @progbits
        .globl  dos_isr_routine
        .balign 4
dos_isr_routine:
        .long   0
isr_saved_esp:                  # ESP then SS: the layout LSS reads
        .long   0
isr_saved_ss:
        .word   0
isr_active:
        .byte   0

        .section .bss.dos_isr_stack, "aw", @nobits
        .balign 4
isr_stack:
        .skip   1024
isr_stack_top:

        .section .note.GNU-stack, "", @progbits
