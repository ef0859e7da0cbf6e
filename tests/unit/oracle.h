// SPDX-License-Identifier: ISC
// What a run must print, worked out from the rules of the data file and
// of the draw as they are written, not as the program does them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The offset a run seeded with seed draws in a file of length bytes: two
// steps of state = state * 22695477 + 1 (mod 2^32) from state = seed,
// each giving bits 16 to 30 modulo 32767, as the digits of one number in
// base 32767, taken modulo the length; 0 for an empty file.
inline std::int64_t drawnoffset(std::uint16_t seed, std::int64_t length)
{
	if (length <= 0)
		return 0;
	std::uint64_t state = seed, digits[2];
	for (auto &digit : digits) {
		state = (state * 22695477 + 1) % (std::uint64_t{1} << 32);
		digit = (state >> 16) % 32768 % 32767;
	}
	return static_cast<std::int64_t>(digits[0] * 32767 + digits[1]) % length;
}

// The entry a run should print, walked out on the data file read as a ring:
// from offset to the first "#" at or after it, then on to the next "#".
// Holds for files with at least two "#", no zero byte and no two
// neighbouring entries longer than the window together.
inline std::string ringentry(std::string_view file, std::size_t offset)
{
	std::size_t n = file.size();
	std::size_t i = offset;
	while (file[i % n] != '#')
		++i;
	std::string entry;
	for (std::size_t j = i + 1; file[j % n] != '#'; ++j)
		entry += file[j % n];
	return entry;
}

// Every "#" of a file, in file order, and the length on the ring of the
// entry each opens: the bytes from it to the next "#", on past the file's
// end to the first "#" for the last.
struct Ring {
	std::vector<std::int64_t> hashes, bytes;
};

inline Ring ringof(std::string_view file)
{
	Ring r;
	auto n = static_cast<std::int64_t>(file.size());
	for (std::int64_t i = 0; i < n; ++i)
		if (file[static_cast<std::size_t>(i)] == '#')
			r.hashes.push_back(i);
	for (std::size_t i = 0; i < r.hashes.size(); ++i)
		r.bytes.push_back((i + 1 < r.hashes.size() ? r.hashes[i + 1] : r.hashes[0] + n) -
		                  r.hashes[i] - 1);
	return r;
}

// The window's text for any file at all: of the 4096 bytes from offset on,
// going on at the file's start, with the file itself at most once more,
// the bytes before the first zero.
inline std::string windowtext(std::string_view file, std::size_t offset)
{
	std::string_view from = file.substr(offset, 4096);
	std::string_view again = file.substr(0, 4096 - from.size());
	std::string bytes = std::string(from) + std::string(again);
	return bytes.substr(0, bytes.find('\0'));
}

// Where in its window text a run from offset finds its first "#" (npos
// where it finds none), and what it prints: the text between that "#"
// and the next, or all after it, or nothing.
struct Windowrun {
	std::size_t first;
	std::string printed;
};
inline Windowrun windowrun(std::string_view file, std::size_t offset)
{
	std::string text = windowtext(file, offset);
	std::size_t first = text.find('#');
	if (first == std::string::npos)
		return {first, ""};
	std::size_t second = text.find('#', first + 1);
	return {first, text.substr(first + 1, second == std::string::npos ? second : second - first - 1)};
}

// What a run prints from any file.
inline std::string windowentry(std::string_view file, std::size_t offset)
{
	return windowrun(file, offset).printed;
}

// What a run from an offset does, for any file.
struct Ringrun {
	std::int64_t hashat; // the file's "#" the run prints after; -1 for none in its window's text
	std::size_t printed; // the bytes it prints
};

// What a run from every offset of the file does, walked once back along
// the file read twice over: the window of offset o is the bytes of the
// file twice over from o, 4096 of them at most, up to the first zero byte.
inline std::vector<Ringrun> ringruns(std::string_view file)
{
	std::size_t n = file.size(), m = 2 * n;
	std::vector<Ringrun> runs(n, Ringrun{-1, 0});
	// The first two "#" and the first zero byte at or after i.
	std::size_t first = m, second = m, zero = m;
	for (std::size_t i = m; i-- > 0;) {
		char b = file[i < n ? i : i - n];
		if (b == '#') {
			second = first;
			first = i;
		}
		if (b == '\0')
			zero = i;
		std::size_t end = std::min(std::min(i + 4096, m), zero);
		if (i < n && first < end)
			runs[i] = {static_cast<std::int64_t>(first < n ? first : first - n),
			           std::min(second, end) - first - 1};
	}
	return runs;
}
