/* A .COM program: one segment, CS = DS = ES = SS, the image loaded at
   offset 0x100 behind the PSP. The code comes first so that the build can
   scan exactly the code for instructions a 386 lacks. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room the program needs above its BSS: the main stack at the top of the
   segment and at least this much heap for trace nodes in between. */
DOS_STACK_SIZE = 0x1000;
DOS_HEAP_MIN = 0x800;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  __text_end = .;
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /* What the start-up code checks the stack pointer DOS gave us against. */
  __memory_needed = __bss_end + DOS_HEAP_MIN + DOS_STACK_SIZE;

  /* Tables of dynamic linking the linker always offers; a .COM has none. */
  .got : { *(.got .got.plt .igot.plt .iplt) }
  ASSERT(SIZEOF(.got) == 0, "the program needs a GOT or PLT: build it without PIC")

  /DISCARD/ : {
    *(.rel.* .rela.*)
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors)
  }
}

ASSERT(__memory_needed <= 0x10000,
  "the program outgrows its 64 KB segment (image + BSS + heap minimum + stack)")
