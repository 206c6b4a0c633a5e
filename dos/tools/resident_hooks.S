# The interrupt hooks RESIDENT.COM leaves behind (resident.cpp sets them
# up). They run on whoever's stack was current and save what they change.
        .code16
        .section .text.resident_hooks, "ax", @progbits
        .globl  resident_keyboard_hook
        .globl  resident_timer_hook

# int 16h: hands out resident_key once, as a keyboard macro program would:
# the keystroke checks (AH=01h, 11h) report it waiting, the reads (AH=00h,
# 10h) take it. Everything else, and everything once it has been taken,
# goes on to the BIOS.
resident_keyboard_hook:
        cmpb    $0, %cs:resident_key_taken
        jne     chain_keyboard
        cmpb    $0x01, %ah
        je      key_check
        cmpb    $0x11, %ah
        je      key_check
        cmpb    $0x00, %ah
        je      key_read
        cmpb    $0x10, %ah
        je      key_read
chain_keyboard:
        ljmp    *%cs:resident_old_keyboard
key_check:
        # A key waits: ZF clear in the flags IRET gives back.
        movw    %cs:resident_key, %ax
        pushw   %bp
        movw    %sp, %bp
        andw    $0xFFBF, 6(%bp)
        popw    %bp
        iretw
key_read:
        movw    %cs:resident_key, %ax
        movb    $1, %cs:resident_key_taken
        iretw

# int 1Ch, at every timer tick: once the serial vector 0x0B no longer holds
# what it held when we were installed (the program under test has opened
# its port), do once what the BIOS keyboard handler does on Ctrl-Break:
# empty the keyboard buffer and put a 0000 word in it, set the break flag
# (bit 7 of 0040:0071), then call int 1Bh.
resident_timer_hook:
        cmpb    $0, %cs:resident_break_done
        jne     chain_timer
        pushl   %eax
        pushw   %bx
        pushw   %ds
        xorw    %ax, %ax
        movw    %ax, %ds
        movl    0x2C, %eax              # vector 0x0B at 0000:002C
        cmpl    %cs:resident_vector_0b, %eax
        je      timer_done
        movb    $1, %cs:resident_break_done
        movw    $0x40, %ax
        movw    %ax, %ds
        orb     $0x80, 0x71
        movw    0x1C, %bx               # the tail becomes the head: empty
        movw    %bx, 0x1A
        movw    $0, (%bx)
        addw    $2, %bx
        cmpw    0x82, %bx               # past the buffer's end: to its start
        jb      1f
        movw    0x80, %bx
1:      movw    %bx, 0x1C
        int     $0x1B
timer_done:
        popw    %ds
        popw    %bx
        popl    %eax
chain_timer:
        ljmp    *%cs:resident_old_timer

        .section .data.resident_hooks, "aw", @progbits
        .globl  resident_old_keyboard
        .globl  resident_old_timer
        .globl  resident_vector_0b
        .globl  resident_key
        .balign 4
resident_old_keyboard:
        .long   0
resident_old_timer:
        .long   0
resident_vector_0b:
        .long   0
resident_key:
        .word   0
resident_key_taken:
        .byte   0
resident_break_done:
        .byte   0

        .section .note.GNU-stack, "", @progbits
