# Entry of a .COM program. DOS jumps here (offset 0x100) with CS = DS =
# ES = SS = the PSP's segment and SP at the top of the memory it gave us.
        .code16
        .section .startup, "ax", @progbits
        .globl _start
_start:
        cld
        # The compiled code addresses the stack through ESP: clear the
        # upper half DOS may have left in it.
        movzwl  %sp, %esp
        # Image, BSS, the least heap and the stack must fit below SP.
        cmpl    $__memory_needed, %esp
        jae     1f
        movw    $no_memory_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C09, %ax
        int     $0x21
1:
        movl    %esp, %ebx
        # Zero the BSS (the stack lies above it, untouched), four bytes at
        # a time: com.ld aligns both its ends, and with the 16 KB receive
        # buffer in it this is most of the start-up's time.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        shrw    $2, %cx
        xorl    %eax, %eax
        rep stosl
        # The x87 starts in extended precision; round to double as the host
        # does, so that a deadline of 5 s from start is start + 91 here too.
        fninit
        fldcw   double_precision
        # dos_start(stack_top) never returns: it ends with int 21h AH=4Ch.
        pushl   %ebx
        calll   dos_start
        movw    $0x4C09, %ax
        int     $0x21

        .section .rodata
        # Precision control 10 (53-bit significand), every exception masked.
double_precision:
        .word   0x027F
no_memory_text:
        .ascii  "Not enough memory.\r\n$"

        .section .note.GNU-stack, "", @progbits
