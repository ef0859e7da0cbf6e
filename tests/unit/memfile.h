// SPDX-License-Identifier: ISC
// A data file held in memory, read through the reader the picker and the
// check take: for the tests and fuzz targets that must make a read fail
// at a byte of their choosing, or read fast without a file.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "entry.h"

struct Memfile {
	std::string_view bytes;
	std::int64_t failat = -1; // a read that would take this byte fails; -1 for none
	long reads = 0;           // the reads asked of it
	std::int64_t taken = 0;   // the bytes those reads returned
};

// Reads as readat reads a regular file of these bytes: all it asks for
// up to the end, 0 past it, and -1 with errno EIO for a read that would
// take the byte failat.
inline long readmemory(void *from, std::int64_t offset, std::span<char> into)
{
	auto &m = *static_cast<Memfile *>(from);
	++m.reads;
	auto size = static_cast<std::int64_t>(m.bytes.size());
	std::int64_t end = std::min(size, offset + static_cast<std::int64_t>(into.size()));
	if (m.failat >= offset && m.failat < end) {
		errno = EIO;
		return -1;
	}
	if (offset >= size)
		return 0;
	std::copy(m.bytes.begin() + offset, m.bytes.begin() + end, into.begin());
	m.taken += end - offset;
	return static_cast<long>(end - offset);
}

// A reader of m, which must outlive it.
inline reader memreader(Memfile &m)
{
	return {readmemory, &m};
}

// Two states of a file served from memory, the second from the n-th read
// on: a file written through a mapping of it, which changes none of its
// times.
struct Switching {
	Memfile one, other;
	int n, reads = 0;
};

inline long switching(void *from, std::int64_t offset, std::span<char> into)
{
	auto &s = *static_cast<Switching *>(from);
	return readmemory(++s.reads < s.n ? &s.one : &s.other, offset, into);
}

// Two states of a file of one entry, for Switching: of one length, their
// lines and "#" where they were, only its one capital letter moved on,
// which no count of the file's layout tells apart.
inline std::array<std::string, 2> capitalmoved()
{
	std::string one(100, 'q'), other = one;
	one[7] = 'Q';
	other[71] = 'Q';
	return {"#" + one + "\n", "#" + other + "\n"};
}
