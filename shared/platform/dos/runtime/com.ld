/* SPDX-License-Identifier: MIT */
/* Tiny-model .COM image: one segment, loaded by DOS at offset 100h behind the PSP.
   Code, constants, static constructors and data are in the file; bss, heap and stack follow
   in memory up to FFFEh. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(com_entry)

/* Bytes kept free for the stack between the end of bss and the top of the segment. */
com_stack_reserve = 0x2000;
/* Data lies in the code's segment. */
__data_paragraph = 0;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.com_entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  __heap_start = ALIGN(16);
  /DISCARD/ : {
    *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) *(.got*) *(.rel*) *(.fini_array*) *(.dtors)
  }
}

ASSERT(__bss_end <= 0xFFFE - com_stack_reserve, "the program leaves too little room for the stack")
