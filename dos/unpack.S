# What a packed .COM runs first (dos/pack_com.py puts the file together:
# the mover, the packed stream, the unpacker). The words 0xF?A? are
# placeholders the packer fills in with the addresses of this one file.
        .code16

        # At 0x100, as DOS starts the program. The memory check is the
        # unpacked program's own (dos/start.S): fail it the same way before
        # anything is moved over memory DOS may not have given us.
        .section .mover, "ax", @progbits
mover:
        cmpw    $0xF6A6, %sp            # the memory the program needs
        jb      no_memory
        # Move the whole file up so that it ends just above the unpacked
        # image, four bytes at a time and backwards since the two places
        # overlap (the last piece may take up to three bytes past the file
        # along).
        movw    $0xF1A1, %si            # the file's last piece
        movw    $0xF2A2, %di            # where it goes
        movw    $0xF3A3, %cx            # the file's pieces
        std
        rep movsl
        cld
        movw    $0xF4A4, %si            # the moved stream
        movw    $0x100, %di
        movw    $0xF5A5, %ax            # the moved unpacker
        jmp     *%ax
no_memory:
        movw    $(0x100 + no_memory_text - mover), %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C09, %ax
        int     $0x21
no_memory_text:
        .ascii  "Not enough memory.\r\n$"

        # Behind the stream: SI reads it, DI writes the image from 0x100,
        # BP is minus the last offset, DL holds the bits not yet used above
        # a marker bit. The image is written from below the unread stream,
        # never over it (the packer places the file so). The bit reads are
        # in line: the program's time starts with this loop.

        # Carry = the next bit; a new byte when only the marker is left.
        .macro  next_bit
        addb    %dl, %dl
        jnz     1f
        movb    (%si), %dl
        incw    %si
        adcb    %dl, %dl
1:
        .endm

        .section .unpacker, "ax", @progbits
        movb    $0x80, %dl
literals:
        call    gamma
        rep movsb
        next_bit
        jc      new_offset
        call    gamma                   # a match at the last offset
copy:
        movw    %si, %ax
        leaw    (%bp,%di), %si
        rep movsb
        movw    %ax, %si
        next_bit
        jnc     literals
new_offset:
        call    gamma
        decw    %cx
        movb    %cl, %ch
        lodsb
        movb    %al, %cl
        incw    %cx                     # 0: the end of the stream
        jz      unpacked
        negw    %cx
        movw    %cx, %bp
        call    gamma
        incw    %cx
        jmp     copy
unpacked:
#ifndef DUMP_IMAGE
        # The program starts as DOS would start it: same SP, DS = ES = SS.
        pushw   $0x100
        ret
#else
        # The tests' build: write the image to IMAGE.BIN instead, to be
        # compared with the one the link made.
        call    1f
1:
        popw    %dx
        addw    $(image_file - 1b), %dx
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        int     $0x21
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $0xF7A7, %cx            # the image's size
        movw    $0x100, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
image_file:
        .asciz  "IMAGE.BIN"
#endif

        # CX = an Elias gamma code: below the leading one, each bit behind
        # a 0; a 1 ends it.
gamma:
        movw    $1, %cx
        next_bit
        jc      3f
2:
        next_bit
        adcw    %cx, %cx
        next_bit
        jnc     2b
3:
        ret

        .section .note.GNU-stack, "", @progbits
