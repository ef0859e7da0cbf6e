// SPDX-License-Identifier: ISC
// RUNAT OFFSET FILE PROGRAM: runs PROGRAM with its standard output the
// existing FILE, opened for writing at byte OFFSET, as a program finds a
// handle that its parent has written part of a file through. Ends with
// PROGRAM's exit code, or 255 when FILE or PROGRAM cannot be had.
#include <cstdint>

#include "int21.h"

namespace {

// What EXEC takes: the environment to copy (0, the parent's), then far
// pointers to the command tail and to the two FCBs.
struct execblock {
	std::uint16_t environment, tail, tailsegment, fcb1, fcb1segment, fcb2, fcb2segment;
};

// Runs the program at path and waits for it to end: false when DOS could
// not start it. DOS 2 and 3 return from EXEC with every register but CS
// and IP lost, so all of them are kept on the stack and SS:SP in the
// code segment, which is this image's one segment.
bool run(const char *path, execblock &block)
{
	static std::uint32_t stack;
	bool carry;
	asm volatile("pushal\n\t"
	             "pushw %%ds\n\t"
	             "pushw %%es\n\t"
	             "movl %%esp, %%cs:%[stack]\n\t"
	             "pushw %%ds\n\t"
	             "popw %%es\n\t"
	             "movw $0x4b00, %%ax\n\t"
	             "int $0x21\n\t"
	             "movw %%cs, %%bx\n\t"
	             "movw %%bx, %%ss\n\t"
	             "movl %%cs:%[stack], %%esp\n\t"
	             "popw %%es\n\t"
	             "popw %%ds\n\t"
	             "popal\n\t"
	             "setc %[carry]"
	             : [carry] "=q"(carry), [stack] "+m"(stack)
	             : "d"(nearpointer(path)), "b"(nearpointer(&block))
	             : "memory", "cc");
	return !carry;
}

} // namespace

int main(int, char **)
{
	// The command tail, its length at 80h of the program segment prefix,
	// split at spaces into zero-ended words.
	static char tail[128];
	char *words[3] = {};
	int count = 0;
	std::uint8_t length;
	asm volatile("movb %%ds:0x80, %0" : "=q"(length));
	for (std::uint16_t i = 0; i < length && i < sizeof tail - 1; ++i) {
		char c;
		asm volatile("movb %%ds:0x81(%1), %0" : "=q"(c) : "r"(static_cast<std::uint32_t>(i)));
		tail[i] = c == ' ' || c == '\t' ? '\0' : c;
		if (tail[i] != '\0' && (i == 0 || tail[i - 1] == '\0') && count < 3)
			words[count++] = &tail[i];
	}
	if (count < 3)
		return 255;
	std::uint32_t at = 0;
	for (const char *d = words[0]; *d >= '0' && *d <= '9'; ++d)
		at = at * 10 + static_cast<std::uint32_t>(*d - '0');

	regs r{0x3d01, 0, 0, nearpointer(words[1])};
	if (!dos(r))
		return 255;
	std::uint16_t file = r.ax;
	r = {0x4200, file, static_cast<std::uint16_t>(at >> 16), static_cast<std::uint16_t>(at)};
	if (!dos(r))
		return 255;
	r = {0x4600, file, 1, 0};
	if (!dos(r))
		return 255;
	r = {0x3e00, file, 0, 0};
	dos(r);

	// DOS gave this image all free memory: keep its 64 KB, free the rest
	// for the program.
	std::uint16_t segment;
	asm volatile("movw %%ds, %0" : "=r"(segment));
	asm volatile("movw %w1, %%es\n\tint $0x21"
	             :
	             : "a"(0x4a00), "r"(segment), "b"(0x1000)
	             : "memory", "cc");

	static const char empty[] = {0, '\r'};
	execblock block{0, nearpointer(empty), segment, 0x5c, segment, 0x6c, segment};
	if (!run(words[2], block))
		return 255;
	r = {0x4d00, 0, 0, 0};
	dos(r);
	return r.ax & 0xff;
}
