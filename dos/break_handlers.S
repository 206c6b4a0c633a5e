# Console break and critical error handlers. DOS ends a program when its
# int 23h handler does not return, or when the user answers "Abort" to a
# critical error; either would leave our receive handler on the serial
# vectors. Both vectors are given back by DOS itself at the program's end
# (it keeps them in the PSP).
        .code16
        .section .text.dos_break_handlers, "ax", @progbits
        .globl  dos_break_handler
        .globl  dos_critical_error_handler

# int 23h: DOS has seen Ctrl-C or Ctrl-Break (and swallowed the key).
# Note it as a waiting key code 3 for the key test, then return with IRET,
# which tells DOS to carry on with the call it was making.
dos_break_handler:
        movb    $1, %cs:dos_break_pending
        movb    $0, %cs:dos_console_quiet
        iretw

# int 24h: answer "fail" (AL = 3), so the DOS call reports an error to
# its caller instead of offering to abort the program.
dos_critical_error_handler:
        movb    $3, %al
        iretw

        .section .data.dos_break_pending, "aw", @progbits
        .globl  dos_break_pending
        .globl  dos_console_quiet
dos_break_pending:
        .byte   0
dos_console_quiet:
        .byte   0

        .section .note.GNU-stack, "", @progbits
