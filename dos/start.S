# SPDX-License-Identifier: ISC
# Start-up of a COM image. DOS loads it at offset 100h of one segment, with
# CS, DS, ES and SS all that segment, the program segment prefix below the
# image, and SP at the top of the memory it gave (64 KB at most).
	.code16
	.section .start, "ax"
	.globl _start
_start:
	cld
	# Too little memory for the image, its bss and the stack: end with 1.
	movw $__stack_floor, %ax
	cmpw %ax, %sp
	jb 1f
	# Static storage starts zeroed.
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	# The compiled code addresses the stack through all of ESP.
	movzwl %sp, %esp
	# main(1, argv), argv[0] empty: the platform layer finds the real path.
	pushl $0
	pushl $empty
	movl %esp, %eax
	pushl %eax
	pushl $1
	calll main
	movb $0x4c, %ah
	int $0x21
1:	movw $0x4c01, %ax
	int $0x21

	.section .rodata
empty:	.byte 0

	.section .note.GNU-stack, "", @progbits
