/* SPDX-License-Identifier: MIT */
/* Small-model MZ .EXE image: code in one segment, constants, data, bss, heap and stack in
   another (DS = SS = ES), each up to 64 KB. The header is written here; the image needs no
   relocations, since the start-up finds the data segment from CS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(com_entry)

/* Bytes kept free for the stack between the end of bss and the top of the data segment. */
com_stack_reserve = 0x4000;
/* The header's size: 32 bytes, two paragraphs. */
exe_header_bytes = 0x20;

SECTIONS
{
  .exe_header 0 : AT(0) {
    SHORT(0x5A4D)                                  /* "MZ" */
    SHORT(exe_file_bytes % 512)                    /* bytes in the last page */
    SHORT((exe_file_bytes + 511) / 512)            /* pages of 512 bytes */
    SHORT(0)                                       /* no relocations */
    SHORT(exe_header_bytes / 16)                   /* header paragraphs */
    SHORT(exe_extra_paragraphs)                    /* memory needed beyond the image */
    SHORT(exe_extra_paragraphs)                    /* and no more */
    SHORT(__data_paragraph)                        /* SS, from the load segment */
    SHORT(0xFFFE)                                  /* SP: the top of the data segment */
    SHORT(0)                                       /* no checksum */
    SHORT(com_entry)                               /* IP */
    SHORT(0)                                       /* CS, from the load segment */
    SHORT(0x1C)                                    /* where relocations would start */
    SHORT(0)                                       /* no overlay */
    . = exe_header_bytes;
  }
  .text 0 : AT(exe_header_bytes) {
    KEEP(*(.text.com_entry))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __data_paragraph = SIZEOF(.text) / 16;
  /* The data segment's sections lie in the file right behind the code, each at its offset in
     the segment (alignment gaps included). */
  exe_data_file_start = exe_header_bytes + SIZEOF(.text);
  /* No object at offset 0: its address would be a null pointer, which the compiler and the
     library take for "no object" (a string appended from a constant there is not copied).
     The first paragraph stays zero. */
  .rodata 0 : AT(exe_data_file_start) {
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
  }
  .init_array : AT(exe_data_file_start + ADDR(.init_array)) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : AT(exe_data_file_start + ADDR(.data)) { *(.data .data.*) }
  exe_file_bytes = exe_data_file_start + ADDR(.data) + SIZEOF(.data);
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  __heap_start = ALIGN(16);
  /* The whole data segment: what the file does not fill, DOS adds, rounded up so that the
     stack's top lies inside the program's memory block. */
  exe_extra_paragraphs =
    (0x10000 - (exe_file_bytes - exe_data_file_start) + 15) / 16;
  /DISCARD/ : {
    *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) *(.got*) *(.rel*) *(.fini_array*) *(.dtors)
  }
}

ASSERT(SIZEOF(.text) <= 0x10000, "the code outgrows its 64 KB segment")
ASSERT(__bss_end <= 0xFFFE - com_stack_reserve, "the program leaves too little room for the stack")
