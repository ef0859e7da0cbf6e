// SPDX-License-Identifier: ISC
// DOS's services through INT 21h, for the COM images: one 64 KB segment
// holds the program, its data and its stack, so a pointer's low 16 bits
// are its offset in DS.
#pragma once

#include <cstdint>

struct regs {
	std::uint16_t ax, bx, cx, dx;
};

// Calls DOS with the registers in r and takes back what it returns in
// them: false when DOS reports failure (carry set).
inline bool dos(regs &r)
{
	bool carry;
	asm volatile("int $0x21"
	             : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
	             :
	             : "memory");
	return !carry;
}

// The near pointer to what p points to, as a DOS call takes it: its
// offset in DS.
inline std::uint16_t nearpointer(const void *p)
{
	return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}
