// SPDX-License-Identifier: ISC
// One pass over a data file, entry by entry, for adagifer-check and its
// --fix: where each "#" is, on which line, and what each entry holds.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "entry.h"
#include "kinds.h"

// The bytes the check reads of a file at a time, and writes at a time:
// --fix to its scratch file, the report to standard output.
constexpr std::size_t chunksize = 1 << 20;

// How many of an entry's first bytes the scan keeps, to name it by.
constexpr std::size_t startsize = 40;

// An entry as the scan meets it: the bytes from one "#" to the next, or to
// the file's end. The bytes before the first "#" come first, with hashat -1.
struct Entry {
	std::int64_t hashat = -1;  // offset of the "#" that opens it
	std::int64_t line = 1;     // line of that "#", from 1
	std::int64_t bytes = 0;    // its length
	std::int64_t zero = -1;    // offset of its first zero byte, if any
	std::int64_t zeroline = 0; // and that byte's line
	bool midline = false;      // its "#" does not start a line
	bool toend = false;        // it runs to the file's end, not to a "#"
	bool inked = false;        // it holds a byte that is no blank (space, tab, CR, line end)
	char last = '\0';          // its last byte, if it has one
	std::size_t startlen = 0;  // how many of start it holds
	std::array<char, startsize> start{}; // its first bytes
};

// The first bytes of the entry, at most startsize.
std::string_view opening(const Entry &e);

// Appends text to the entry's first bytes, as far as they have room.
inline void addopening(Entry &e, std::string_view text)
{
	// An entry's first run most often fills them: a copy of a known size.
	if (e.startlen == 0 && text.size() >= startsize) {
		std::memcpy(e.start.data(), text.data(), startsize);
		e.startlen = startsize;
		return;
	}
	std::size_t n = std::min(text.size(), startsize - e.startlen);
	std::copy_n(text.data(), n, e.start.data() + e.startlen);
	e.startlen += n;
}

// Whether run holds a byte that is none of blanks: a loop the compiler
// sees whole, where the first byte most often answers.
inline bool holdsother(std::string_view run, std::string_view blanks)
{
	return std::any_of(run.begin(), run.end(), [&](char c) {
		return std::find(blanks.begin(), blanks.end(), c) == blanks.end();
	});
}

// What the file as a whole shows.
struct Layout {
	std::int64_t hashes = 0;   // "#" in all
	std::int64_t midlines = 0; // "#" that do not start a line
	std::int64_t lf = 0;       // line ends
	std::int64_t crlf = 0;     // line ends that are CR LF
	std::int64_t percents = 0; // lines of a "%" and blanks (spaces, tabs, CR) only
	bool bom = false;          // it begins with a UTF-8 byte order mark
	bool operator==(const Layout &) const = default;
};

// A UTF-8 byte order mark.
constexpr std::string_view bom = "\xef\xbb\xbf";

// Whether a "#" inside a line is a slip: only where "#" otherwise start
// lines.
bool slips(const Layout &layout);

// Whether a line's bytes, its line end left out, separate entries in a
// file of "%" lines: a "%" and then only spaces, tabs and CR.
bool percentline(std::string_view line);

// A line as it is read, in runs of its bytes: whether it is so far a line
// of a "%" and blanks.
struct Percentline {
	int state = 0; // 0 at its start, 1 while it is one, -1 once it is not
};

// Adds the next run of the line's bytes, which holds no line end.
inline void extend(Percentline &line, std::string_view run)
{
	if (line.state == 0 && !run.empty())
		line.state = run.front() == '%' && percentline(run) ? 1 : -1;
	else if (line.state == 1 && holdsother(run, " \t\r"))
		line.state = -1;
}

// Whether the line so far is a "%" and blanks.
inline bool ispercent(const Percentline &line)
{
	return line.state > 0;
}

// The wrap-around entry: tail, the entry of the last "#", going on into
// head, the bytes before the first "#".
Entry wraparound(const Entry &tail, const Entry &head);

// A read of the file that failed at byte at, as errno tells.
Failure readfailure(std::int64_t at);

// A file that ended at byte at, before the end it had.
Failure endsearly(std::int64_t at, std::int64_t end);

// What is handed a chunk of the file: its bytes and their offset.
using Chunkeach = std::function<void(std::string_view, std::int64_t)>;

// Reads the file's bytes from first up to end once, in order, in chunks
// of at most chunksize, handing each to each with its offset. Where there
// are more than two, a thread of its own reads the next while each has
// the one before, and only that thread reads the file until it returns.
// A read that fails is cannotread; a file that ends before end has
// changed.
Failure readchunks(const reader &file, std::int64_t first, std::int64_t end, const Chunkeach &each);

// Takes no text: for a scan of the entries alone.
constexpr auto notext = [](std::string_view) {};

// Where a scan is between one chunk and the next.
struct Scanstate {
	std::int64_t line = 1;  // the line the next byte is on
	std::int64_t index = 0; // the entry being read: the n-th "#" opened it
	char previous = '\n';   // the byte before the next
	Percentline percent;    // the line so far
};

// Adds run, bytes of the entry, to its length, its last byte and its
// first bytes, and whether it holds a byte that is none of blanks.
inline void addbytes(Entry &entry, std::string_view run, std::string_view blanks)
{
	entry.bytes += static_cast<std::int64_t>(run.size());
	entry.last = run.back();
	entry.inked = entry.inked || holdsother(run, blanks);
	if (entry.startlen < startsize)
		addopening(entry, run);
}

// Adds run, bytes of the entry that hold no "#" or line end; a zero byte
// among them is the scan's to note.
inline void addrun(Scanstate &s, Entry &entry, std::string_view run)
{
	addbytes(entry, run, " \t\r");
	extend(s.percent, run);
	s.previous = run.back();
}

// Where a scan of a chunk has looked ahead: the marks of up to 64 of its
// bytes, from base on, one bit for each byte, base's lowest. The scan's
// time goes into finding them: a few vector instructions find a block's
// at once, line ends are counted from their bits, and only the rare bytes
// that may stop a stretch of lines are looked at one by one.
struct Marks {
	std::size_t base = 0, end = 0; // the bytes the masks cover
	std::size_t first = 0;         // the chunk's first byte the scan reads
	char before = '\n';            // and the byte the scan saw before it
	bool withzeros = false;        // stops holds the zero bytes
	// "#", "%" and CR, zero bytes where withzeros, and a line end that
	// follows a CR across the chunk's start.
	std::uint64_t stops = 0;
	std::uint64_t lfs = 0; // line ends
};

// A block of bytes, compared 16 at a time.
using Block = unsigned char __attribute__((vector_size(16)));

// One bit for each byte of hit, a comparison of blocks (each byte 0xff or
// 0): the first byte in memory is the lowest bit. One instruction on
// x86-64; elsewhere a word at a time, its high bits gathered by a multiply.
template <typename Hit>
std::uint64_t bitsof(const Hit &hit)
{
#if defined(__SSE2__)
	return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(hit)));
#else
	std::array<std::uint64_t, 2> words;
	std::memcpy(words.data(), &hit, sizeof hit);
	std::uint64_t bits = 0;
	for (std::size_t w = 0; w < words.size(); ++w) {
		std::uint64_t word = words[w];
		if constexpr (std::endian::native == std::endian::big)
			word = __builtin_bswap64(word);
		bits |= (((word & 0x8080808080808080) >> 7) * 0x0102040810204080 >> 56) << (8 * w);
	}
	return bits;
#endif
}

#if defined(__SSE2__) && defined(__x86_64__)
// Whether the look-ahead compares 32 bytes at a time, with AVX2: where the
// processor has it. Set once, before main; a test turns it off to run the
// 16-byte path.
inline bool avx2 = [] {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2") != 0;
}();

// Each byte of v that is "#", "%", CR or zero, as all ones.
__attribute__((target("avx2"))) inline __m256i widestops(__m256i v, char zero)
{
	return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('#')),
	                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8('%'))),
	                       _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
	                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8(zero))));
}

// One bit for each byte of hit, a comparison, the first byte lowest.
__attribute__((target("avx2"))) inline std::uint64_t widebits(__m256i hit)
{
	return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

// The marks of 64 bytes from the comparisons of their halves: their
// stops, low and high, and their line ends.
__attribute__((target("avx2"))) inline void widefill(Marks &m, __m256i low, __m256i high,
                                                     __m256i lowends, __m256i highends)
{
	m.stops = widebits(low) | widebits(high) << 32;
	m.lfs = widebits(lowends) | widebits(highends) << 32;
}

// The marks of the 64 bytes from at, zero standing for the zero byte.
__attribute__((target("avx2"))) inline void widemarks(Marks &m, const char *at, char zero)
{
	__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
	__m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32));
	const __m256i lf = _mm256_set1_epi8('\n');
	widefill(m, widestops(v, zero), widestops(w, zero), _mm256_cmpeq_epi8(v, lf),
	         _mm256_cmpeq_epi8(w, lf));
}
#endif

// Looks ahead from base, at most 64 bytes, for zero bytes too with zeros.
inline void lookahead(Marks &m, std::string_view bytes, std::size_t base, bool zeros)
{
	constexpr std::size_t span = 64, width = sizeof(Block);
	m.base = base;
	m.end = std::min(bytes.size(), base + span);
	m.withzeros = zeros;
	m.stops = m.lfs = 0;
	// Without zeros, the zero byte's comparison looks for "#" again.
	const char zero = zeros ? '\0' : '#';
	if (m.end - base < span) {
		for (std::size_t k = base; k < m.end; ++k) {
			char c = bytes[k];
			m.stops |= std::uint64_t{c == '#' || c == '%' || c == '\r' || c == zero} << (k - base);
			m.lfs |= std::uint64_t{c == '\n'} << (k - base);
		}
#if defined(__SSE2__) && defined(__x86_64__)
	} else if (avx2) {
		widemarks(m, bytes.data() + base, zero);
#endif
	} else {
		for (std::size_t b = 0; b < span; b += width) {
			Block v;
			std::memcpy(&v, bytes.data() + base + b, width);
			m.stops |= bitsof((v == '#') | (v == '%') | (v == '\r') |
			                  (v == static_cast<unsigned char>(zero)))
			           << b;
			m.lfs |= bitsof(v == '\n') << b;
		}
	}
	if (base == m.first && m.before == '\r')
		m.stops |= m.lfs & 1;
}

// Looks ahead from i unless the marks cover it, as zeros asks: false at
// the bytes' end.
inline bool covered(Marks &m, std::string_view bytes, std::size_t i, bool zeros)
{
	if (i < m.end && (m.withzeros || !zeros))
		return true;
	if (i >= bytes.size())
		return false;
	lookahead(m, bytes, i, zeros);
	return true;
}

// Where the first "#" or line end of bytes from i on is, or with zeros the
// first of those or a zero byte; bytes.size() where there is none. i
// never goes back.
inline std::size_t nextmark(Marks &m, std::string_view bytes, std::size_t i, bool zeros)
{
	for (; covered(m, bytes, i, zeros); i = m.end)
		for (std::uint64_t bits = (m.stops | m.lfs) >> (i - m.base); bits != 0; bits &= bits - 1) {
			std::size_t k = i + static_cast<std::size_t>(std::countr_zero(bits));
			if (bytes[k] == '#' || bytes[k] == '\n' || (zeros && bytes[k] == '\0'))
				return k;
		}
	return bytes.size();
}

#if defined(__x86_64__) && !defined(__POPCNT__)
// How many bits of bits are set, in one instruction.
[[gnu::target("popcnt")]] inline int hardcount(std::uint64_t bits)
{
	return std::popcount(bits);
}
#endif

// How many bits of bits are set: one instruction where the processor is
// known to have it, else a few on the word's halves, quarters and so on,
// cheaper than the library's call.
inline int bitcount(std::uint64_t bits)
{
#if defined(__POPCNT__) || !defined(__x86_64__)
	return std::popcount(bits);
#else
	// Every processor with AVX2 has the instruction.
	if (avx2)
		return hardcount(bits);
	bits -= bits >> 1 & 0x5555555555555555;
	bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
	bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
	return static_cast<int>(bits * 0x0101010101010101 >> 56);
#endif
}

// Line ends, and of those CR LF, among a stretch of bytes.
struct Lineends {
	std::int64_t lf = 0, crlf = 0;
};

// The high bit of each byte of word that equals c, and no other bit: no
// sum carries from one byte into the next.
constexpr std::uint64_t equalbytes(std::uint64_t word, unsigned char c)
{
	constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f;
	std::uint64_t x = word ^ (0x0101010101010101 * c);
	return ~(((x & lows) + lows) | x) & ~lows;
}

#if defined(__SSE2__) && defined(__x86_64__)
// unstopped, 32 bytes at a time, with the marks of the block it stops
// at, if any, left in m.
__attribute__((target("avx2"))) inline std::size_t wideunstopped(Marks &m, std::string_view bytes,
                                                                 std::size_t i, bool zeros,
                                                                 std::int64_t &lf)
{
	const char zero = zeros ? '\0' : '#';
	const __m256i newline = _mm256_set1_epi8('\n');
	// The blocks' line ends, in four sums of 64 bits.
	__m256i sums = _mm256_setzero_si256();
	std::size_t k = i;
	for (; k + 64 <= bytes.size(); k += 64) {
		__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes.data() + k));
		__m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes.data() + k + 32));
		__m256i low = widestops(v, zero), high = widestops(w, zero);
		__m256i vends = _mm256_cmpeq_epi8(v, newline), wends = _mm256_cmpeq_epi8(w, newline);
		__m256i stops = _mm256_or_si256(low, high);
		if (!_mm256_testz_si256(stops, stops)) {
			m.base = k;
			m.end = k + 64;
			m.withzeros = zeros;
			widefill(m, low, high, vends, wends);
			break;
		}
		// Each line end's comparison is all ones: -1, so each byte holds
		// 0, 1 or 2.
		using Wide = unsigned char __attribute__((vector_size(32)));
		Wide ends = Wide{} - reinterpret_cast<Wide>(vends) - reinterpret_cast<Wide>(wends);
		sums += _mm256_sad_epu8(reinterpret_cast<__m256i>(ends), _mm256_setzero_si256());
	}
	__m128i half = _mm256_castsi256_si128(sums) + _mm256_extracti128_si256(sums, 1);
	lf += _mm_cvtsi128_si64(half) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half));
	return k - i;
}
#endif

// How many of the bytes from i on, in whole blocks of 64, hold no "#",
// "%", CR, or with zeros zero byte: their line ends are added to lf,
// counted in vector registers on x86-64, elsewhere eight bytes to a word.
// Where it stops at a block of 64, m may be left looking ahead from there.
inline std::size_t unstopped([[maybe_unused]] Marks &m, std::string_view bytes, std::size_t i,
                             bool zeros, std::int64_t &lf)
{
#if defined(__SSE2__)
#if defined(__x86_64__)
	if (avx2)
		return wideunstopped(m, bytes, i, zeros, lf);
#endif
	constexpr std::size_t span = 64, width = sizeof(Block);
	const auto zero = static_cast<unsigned char>(zeros ? '\0' : '#');
	std::size_t k = i;
	for (; k + span <= bytes.size(); k += span) {
		Block stops{}, ends{};
		for (std::size_t b = 0; b < span; b += width) {
			Block v;
			std::memcpy(&v, bytes.data() + k + b, width);
			stops |= reinterpret_cast<Block>((v == '#') | (v == '%') | (v == '\r') | (v == zero));
			// Each line end's comparison is all ones: -1.
			ends -= reinterpret_cast<Block>(v == '\n');
		}
		if (_mm_movemask_epi8(reinterpret_cast<__m128i>(stops)) != 0)
			break;
		__m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(ends), _mm_setzero_si128());
		lf += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
	}
	return k - i;
#else
	constexpr std::size_t span = 64;
	const auto zero = static_cast<unsigned char>(zeros ? '\0' : '#');
	std::size_t k = i;
	for (; k + span <= bytes.size(); k += span) {
		std::array<std::uint64_t, span / 8> words;
		std::memcpy(words.data(), bytes.data() + k, span);
		// A block of zero bytes, as a sparse file's holes are: a stop only
		// with zeros.
		if (std::all_of(words.begin(), words.end(), [](std::uint64_t word) { return word == 0; })) {
			if (zeros)
				break;
			continue;
		}
		std::uint64_t stops = 0, ends = 0;
		for (std::uint64_t word : words) {
			stops |= equalbytes(word, '#') | equalbytes(word, '%') | equalbytes(word, '\r') |
			         equalbytes(word, zero);
			// Each byte of ends counts the line ends at its place: 8 at most.
			ends += equalbytes(word, '\n') >> 7;
		}
		if (stops != 0)
			break;
		lf += static_cast<std::int64_t>(ends * 0x0101010101010101 >> 56);
	}
	return k - i;
#endif
}

// Where the first "#" of bytes from i on is, or "%" that starts a line,
// or with zeros those or a zero byte; bytes.size() where there is none.
// Counts the line ends before it into lines. i never goes back.
inline std::size_t nextevent(Marks &m, std::string_view bytes, std::size_t i, bool zeros,
                             Lineends &lines)
{
	for (;; i = m.end) {
		if (i == m.end && i != m.first)
			i += unstopped(m, bytes, i, zeros, lines.lf);
		if (!covered(m, bytes, i, zeros))
			return bytes.size();
		std::size_t shift = i - m.base, n = m.end - i;
		std::uint64_t bits = m.stops >> shift;
		for (; bits != 0; bits &= bits - 1) {
			std::size_t k = i + static_cast<std::size_t>(std::countr_zero(bits));
			char c = bytes[k], previous = k == m.first ? m.before : bytes[k - 1];
			if (c == '#' || (zeros && c == '\0') || (c == '%' && previous == '\n')) {
				n = k - i;
				break;
			}
			// A CR and the line end after it, or that line end.
			if (c == '\n' || (c == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n'))
				++lines.crlf;
		}
		std::uint64_t below = n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
		lines.lf += bitcount(m.lfs >> shift & below);
		if (bits != 0)
			return i + n;
	}
}

// Adds run, bytes of the entry in which no line starts with "%" and
// which hold lines line ends, the line before them being no line of a
// "%" and blanks; a zero byte among them is not the scan's to note.
inline void addlines(Scanstate &s, Layout &layout, Entry &entry, std::string_view run,
                     const Lineends &lines)
{
	addbytes(entry, run, " \t\r\n");
	s.line += lines.lf;
	layout.lf += lines.lf;
	layout.crlf += lines.crlf;
	// The line it ends in starts past its last line end, not with "%".
	s.percent.state = run.back() == '\n' ? 0 : -1;
	s.previous = run.back();
}

// Ends the line at a line end, a byte of the entry.
inline void endline(Scanstate &s, Layout &layout, Entry &entry)
{
	++entry.bytes;
	entry.last = '\n';
	if (entry.startlen < startsize)
		addopening(entry, "\n");
	++s.line;
	++layout.lf;
	layout.crlf += s.previous == '\r' ? 1 : 0;
	layout.percents += ispercent(s.percent) ? 1 : 0;
	s.percent = {};
	s.previous = '\n';
}

// Begins the entry that the "#" at offset at opens, once the one before
// it has been handed over.
inline void openentry(Scanstate &s, Layout &layout, Entry &entry, std::int64_t at)
{
	++s.index;
	++layout.hashes;
	// Right after a "#" it closes an empty entry, a slip of its own.
	bool inside = s.previous != '\n' && s.previous != '#';
	// Field by field: its first bytes need no clearing.
	entry.hashat = at;
	entry.line = s.line;
	entry.bytes = 0;
	entry.zero = -1;
	entry.zeroline = 0;
	entry.midline = inside;
	entry.last = '\0';
	entry.inked = false;
	entry.startlen = 0;
	layout.midlines += inside ? 1 : 0;
	extend(s.percent, "#");
	s.previous = '#';
}

// Takes a byte order mark that begins the file's first chunk, bytes,
// into the first entry, no part of a line: where the scan goes on.
inline std::size_t takebom(std::string_view bytes, Layout &layout, Entry &entry)
{
	if (!bytes.starts_with(bom))
		return 0;
	layout.bom = true;
	addbytes(entry, bom, " \t\r");
	return bom.size();
}

// Hands over to take the entry that the "#" at i of bytes, a chunk from
// offset at on, closes, and the empty entries of the run of "#" it
// begins, opening the entry of the run's last: where the bytes after the
// run begin.
template <typename Take>
std::size_t takehashes(std::string_view bytes, std::int64_t at, std::size_t i, Scanstate &s,
                       Layout &layout, Entry &entry, const Take &take)
{
	take(entry, s.index);
	openentry(s, layout, entry, at + static_cast<std::int64_t>(i));
	// A run of "#" is the worst case, every byte an entry: each "#" of it
	// closes an empty entry that differs from the one before only in
	// where its "#" is.
	for (; i + 1 < bytes.size() && bytes[i + 1] == '#'; ++i) {
		take(entry, s.index);
		++s.index;
		++layout.hashes;
		entry.hashat = at + static_cast<std::int64_t>(i + 1);
		entry.midline = false;
	}
	return i + 1;
}

// Scans bytes, a chunk of the file from offset at on, going on from s as
// scan describes: each entry the chunk closes goes to take, its bytes in
// runs to text.
template <typename Take, typename Text>
void scanchunk(std::string_view bytes, std::int64_t at, Scanstate &s, Layout &layout, Entry &entry,
               const Take &take, const Text &text)
{
	std::size_t i = at == 0 ? takebom(bytes, layout, entry) : 0, textat = 0;
	Marks marks;
	marks.first = i;
	marks.before = s.previous;
	while (i < bytes.size()) {
		if (s.percent.state != 1) {
			// Up to the next "#", line that starts with "%", or the
			// entry's first zero byte, in one go, its line ends counted
			// in bulk: no line among them is one of a "%" and blanks.
			Lineends lines;
			std::size_t j = nextevent(marks, bytes, i, entry.zero < 0, lines);
			if (j > i)
				addlines(s, layout, entry, bytes.substr(i, j - i), lines);
			i = j;
			if (j == bytes.size())
				break;
			if (bytes[j] == '\0') {
				entry.zero = at + static_cast<std::int64_t>(j);
				entry.zeroline = s.line;
				continue;
			}
		}
		if (bytes[i] == '#') {
			if (i > textat)
				text(bytes.substr(textat, i - textat));
			i = textat = takehashes(bytes, at, i, s, layout, entry, take);
			continue;
		}
		// A line that starts with "%", or the rest of it: up to the next
		// "#" or line end; an entry's first zero byte is noted on the way.
		std::size_t j = nextmark(marks, bytes, i, entry.zero < 0);
		if (j < bytes.size() && bytes[j] == '\0') {
			entry.zero = at + static_cast<std::int64_t>(j);
			entry.zeroline = s.line;
			j = nextmark(marks, bytes, j + 1, false);
		}
		if (j > i)
			addrun(s, entry, bytes.substr(i, j - i));
		if (j == bytes.size())
			break;
		if (bytes[j] == '#') {
			// The "#" ends the line's chance to be one of a "%" and
			// blanks: the look ahead takes it from here.
			s.percent.state = -1;
			i = j;
			continue;
		}
		endline(s, layout, entry);
		i = j + 1;
	}
	if (bytes.size() > textat)
		text(bytes.substr(textat));
}

#if defined(__SSE2__) && defined(__x86_64__)
// scanchunk, compiled for processors with AVX2, with the look-ahead's
// calls inlined.
template <typename Take, typename Text>
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] void widescanchunk(
        std::string_view bytes, std::int64_t at, Scanstate &s, Layout &layout, Entry &entry,
        const Take &take, const Text &text)
{
	scanchunk(bytes, at, s, layout, entry, take, text);
}
#endif

// Reads the file's first length bytes once, in order, never more,
// reading each entry into entry (storage of the caller's, so that it need
// not be copied), which goes to take once the next "#" or the file's end
// closes it, with its index: 0 for the bytes before the first "#" (always
// handed over, empty or not), n for the entry the n-th "#" opens. When
// take is called, layout counts everything before the "#" that closes the
// entry (that "#" not yet among its hashes); at the end it counts the
// whole file. text gets an entry's bytes, its "#" left out, in runs as
// they are read, all of them before take gets that entry; entry has been
// read up to a run's end when text gets it, so a run holds no zero byte
// where entry.zero is still -1. A byte order
// mark at the file's start is part of the first entry's bytes but no part
// of a line: a "#" right after it starts its line. Returns what stopped
// it, if anything. A template, so that take and text are inlined into the
// loop, which runs once for every entry of the file.
template <typename Take, typename Text>
Failure scan(const reader &file, std::int64_t length, Layout &layout, Entry &entry, const Take &take,
             const Text &text)
{
	entry = Entry();
	Scanstate s;
	Failure failed = readchunks(file, 0, length, [&](std::string_view bytes, std::int64_t at) {
#if defined(__SSE2__) && defined(__x86_64__)
		if (avx2) {
			widescanchunk(bytes, at, s, layout, entry, take, text);
			return;
		}
#endif
		scanchunk(bytes, at, s, layout, entry, take, text);
	});
	if (failed.kind != none)
		return failed;
	layout.percents += ispercent(s.percent) ? 1 : 0;
	entry.toend = true;
	take(entry, s.index);
	return {};
}
