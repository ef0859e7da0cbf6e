// SPDX-License-Identifier: ISC
// What a freestanding program still links against: the byte routines the
// compiler calls on its own, the 64-bit remainder, and abort, which the
// libstdc++ hooks (src/cxxhooks.cpp) end in.
#include <cstddef>
#include <cstdint>

extern "C" {

// Copies n bytes from from to to, which do not overlap: to.
void *memcpy(void *to, const void *from, std::size_t n)
{
	auto *d = static_cast<unsigned char *>(to);
	const auto *s = static_cast<const unsigned char *>(from);
	while (n-- > 0)
		*d++ = *s++;
	return to;
}

// Sets n bytes at to to c: to.
void *memset(void *to, int c, std::size_t n)
{
	auto *d = static_cast<unsigned char *>(to);
	while (n-- > 0)
		*d++ = static_cast<unsigned char>(c);
	return to;
}

// The first of n bytes at in that is c, or null.
void *memchr(const void *in, int c, std::size_t n)
{
	const auto *s = static_cast<const unsigned char *>(in);
	for (; n > 0; ++s, --n)
		if (*s == static_cast<unsigned char>(c))
			return const_cast<unsigned char *>(s);
	return nullptr;
}

// The count of bytes before s's zero.
std::size_t strlen(const char *s)
{
	std::size_t n = 0;
	while (s[n] != '\0')
		++n;
	return n;
}

// The remainder of n / d, by long division a bit at a time.
static std::uint64_t remainderof(std::uint64_t n, std::uint64_t d)
{
	std::uint64_t r = 0;
	for (int i = 63; i >= 0; --i) {
		r = r << 1 | (n >> i & 1);
		if (r >= d)
			r -= d;
	}
	return r;
}

// The remainder takes the sign of n, as the % operator gives it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name.
std::int64_t __moddi3(std::int64_t n, std::int64_t d)
{
	auto magnitude = [](std::int64_t x) {
		return x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
	};
	std::uint64_t r = remainderof(magnitude(n), magnitude(d));
	return static_cast<std::int64_t>(n < 0 ? 0 - r : r);
}

// Ends the run with status 255: DOS has no signals.
[[noreturn]] void abort()
{
	asm volatile("movw $0x4cff, %ax\n\tint $0x21");
	__builtin_unreachable();
}
}
