/* SPDX-License-Identifier: ISC */
/* A COM image: code, data and a zeroed bss in one segment from offset
 * 100h, below a stack of at least stackreserve bytes. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
stackreserve = 4096;

SECTIONS
{
	. = 0x100;
	.text : { KEEP(*(.start)) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	/* Nothing runs constructors here: there must be none. */
	.ctors : { *(.ctors .ctors.* .init_array .init_array.* .preinit_array) }
	.bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
	__stack_floor = __bss_end + stackreserve;

	/DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.dtors .fini_array*) }
}

ASSERT(SIZEOF(.ctors) == 0, "static constructors: nothing would run them")
ASSERT(__stack_floor <= 0x10000, "the image, its bss and the stack do not fit in 64 KB")
