// SPDX-License-Identifier: ISC
// Where the scan finds the bytes it may stop at, its specials ("#", "%",
// CR and an entry's first zero byte), and the line ends, 64 bytes at a
// time, by one of three block policies (words, SSE2, AVX2), the one the
// processor runs best chosen once a run.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Where a scan of a chunk has looked ahead: the marks of up to 64 of its
// bytes, from base on, one bit for each byte, base's lowest. The scan's
// time goes into finding them: a few instructions find a block's at
// once, line ends are counted from their bits, and only the rare bytes
// that may stop a stretch of lines are looked at one by one.
struct Marks {
	std::size_t base = 0, end = 0; // the bytes the masks cover
	std::size_t first = 0;         // the chunk's first byte the scan reads
	char before = '\n';            // and the byte the scan saw before it
	bool withzeros = false;        // specials holds the zero bytes
	// The specials: "#", "%" and CR, zero bytes where withzeros, and a
	// line end that follows a CR across the chunk's start.
	std::uint64_t specials = 0;
	std::uint64_t lfs = 0; // line ends
};

// The bytes a block policy finds the marks of at once.
constexpr std::size_t blocksize = 64;

// 16 bytes, compared at once.
using Lanes = unsigned char __attribute__((vector_size(16)));

// The high bit of each byte of `word` that equals `c`, and no other bit:
// no sum carries from one byte into the next.
constexpr std::uint64_t equalbytes(std::uint64_t word, unsigned char c)
{
	constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f;
	std::uint64_t x = word ^ (0x0101010101010101 * c);
	return ~(((x & lows) + lows) | x) & ~lows;
}

// Puts into `m` the marks of the blocksize bytes from `at`, `zero`
// standing for the zero byte, 16 bytes to a comparison, whose bits
// Blocks::bitsof gathers.
template <typename Blocks>
void filllanes(Marks &m, const char *at, char zero)
{
	m.specials = m.lfs = 0;
	for (std::size_t b = 0; b < blocksize; b += sizeof(Lanes)) {
		Lanes v;
		std::memcpy(&v, at + b, sizeof v);
		m.specials |= Blocks::bitsof((v == '#') | (v == '%') | (v == '\r') |
		                          (v == static_cast<unsigned char>(zero)))
		           << b;
		m.lfs |= Blocks::bitsof(v == '\n') << b;
	}
}

// The block policies. Each has
// - fill(m, at, zero), which puts into `m` the marks of the blocksize
//   bytes from `at`, `zero` standing for the zero byte ("#" where zero
//   bytes are no special);
// - unstopped(m, bytes, i, zero, lf): how many of `bytes` from bytes[i]
//   on, in whole blocks, hold no "#", "%", CR or `zero`, their line ends
//   added to `lf`; where it stops at a block, `m` may be left filled there;
// - bitcount(bits): how many bits of `bits` are set.

// Eight bytes to a word: every processor's, the one where there is no
// SSE2.
struct Words {
	// One bit for each byte of `hit`, a comparison (each byte 0xff or 0),
	// the first byte in memory lowest: each word's high bits gathered by
	// a multiply. Taken by reference: a processor without vector
	// registers (32-bit PowerPC) has no settled way to pass one by value.
	static std::uint64_t bitsof(const Lanes &hit)
	{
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
	}

	static void fill(Marks &m, const char *at, char zero)
	{
		filllanes<Words>(m, at, zero);
	}

	static std::size_t unstopped(Marks &, std::string_view bytes, std::size_t i, char zero,
	                             std::int64_t &lf)
	{
		std::size_t k = i;
		for (; k + blocksize <= bytes.size(); k += blocksize) {
			std::array<std::uint64_t, blocksize / 8> words;
			std::memcpy(words.data(), bytes.data() + k, blocksize);
			// A block of zero bytes, as a sparse file's holes are: special
			// only where zero bytes are.
			if (std::all_of(words.begin(), words.end(), [](std::uint64_t word) { return word == 0; })) {
				if (zero == '\0')
					break;
				continue;
			}
			std::uint64_t specials = 0, ends = 0;
			for (std::uint64_t word : words) {
				specials |= equalbytes(word, '#') | equalbytes(word, '%') | equalbytes(word, '\r') |
				         equalbytes(word, static_cast<unsigned char>(zero));
				// Each byte of ends counts the line ends at its place: 8 at most.
				ends += equalbytes(word, '\n') >> 7;
			}
			if (specials != 0)
				break;
			lf += static_cast<std::int64_t>(ends * 0x0101010101010101 >> 56);
		}
		return k - i;
	}

	static int bitcount(std::uint64_t bits)
	{
		return std::popcount(bits);
	}
};

#if defined(__x86_64__)
// 16 bytes at a time, as every x86-64 processor can.
struct Sse2 {
	static std::uint64_t bitsof(Lanes hit)
	{
		return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(hit)));
	}

	static void fill(Marks &m, const char *at, char zero)
	{
		filllanes<Sse2>(m, at, zero);
	}

	// Line ends summed in vector registers, a block at a time.
	static std::size_t unstopped(Marks &, std::string_view bytes, std::size_t i, char zero,
	                             std::int64_t &lf)
	{
		std::size_t k = i;
		for (; k + blocksize <= bytes.size(); k += blocksize) {
			Lanes specials{}, ends{};
			for (std::size_t b = 0; b < blocksize; b += sizeof(Lanes)) {
				Lanes v;
				std::memcpy(&v, bytes.data() + k + b, sizeof v);
				specials |= reinterpret_cast<Lanes>((v == '#') | (v == '%') | (v == '\r') |
				                                 (v == static_cast<unsigned char>(zero)));
				// Each line end's comparison is all ones: -1.
				ends -= reinterpret_cast<Lanes>(v == '\n');
			}
			if (_mm_movemask_epi8(reinterpret_cast<__m128i>(specials)) != 0)
				break;
			__m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(ends), _mm_setzero_si128());
			lf += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
		}
		return k - i;
	}

	// One instruction where the processor is known to have it, else a few
	// on the word's halves, quarters and so on, cheaper than the library's
	// call.
	static int bitcount(std::uint64_t bits)
	{
#if defined(__POPCNT__)
		return std::popcount(bits);
#else
		bits -= bits >> 1 & 0x5555555555555555;
		bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
		bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
		return static_cast<int>(bits * 0x0101010101010101 >> 56);
#endif
	}
};

// 32 bytes at a time, where the processor has AVX2: only inside code
// compiled for it (nextevent's), into which these inline.
struct Avx2 {
	// Each byte of `v` that is "#", "%", CR or `zero`, as all ones: each
	// special is the only one of its low four bits, so a shuffle of a
	// table by them gives each byte the special it may be. The table's
	// other places hold bytes that no byte with their low bits is; a byte
	// of 0x80 and up shuffles to 0, which it is not either.
	[[gnu::target("avx2")]] static __m256i specialsof(__m256i v, char zero)
	{
		// The place of low bits 0: the zero byte, or where zero bytes are
		// no special, 1, which no such byte is.
		const char lowzero = zero == '\0' ? '\0' : '\1';
		const __m256i table =
		        _mm256_setr_epi8(lowzero, 0, 0, '#', 0, '%', 0, 0, 0, 0, 0, 0, 0, '\r', 0, 0,
		                         lowzero, 0, 0, '#', 0, '%', 0, 0, 0, 0, 0, 0, 0, '\r', 0, 0);
		return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
	}

	// One bit for each byte of `hit`, a comparison, the first byte lowest.
	[[gnu::target("avx2")]] static std::uint64_t bitsof(__m256i hit)
	{
		return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
	}

	// Puts into `m` the marks of 64 bytes from the comparisons of their
	// halves: their specials, `low` and `high`, and their line ends,
	// `lowends` and `highends`.
	[[gnu::target("avx2")]] static void fillfrom(Marks &m, __m256i low, __m256i high,
	                                             __m256i lowends, __m256i highends)
	{
		m.specials = bitsof(low) | bitsof(high) << 32;
		m.lfs = bitsof(lowends) | bitsof(highends) << 32;
	}

	[[gnu::target("avx2")]] static void fill(Marks &m, const char *at, char zero)
	{
		__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
		__m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32));
		const __m256i lf = _mm256_set1_epi8('\n');
		fillfrom(m, specialsof(v, zero), specialsof(w, zero), _mm256_cmpeq_epi8(v, lf),
		         _mm256_cmpeq_epi8(w, lf));
	}

	// Hands the block it stops at to the look-ahead, filled.
	[[gnu::target("avx2")]] static std::size_t unstopped(Marks &m, std::string_view bytes,
	                                                     std::size_t i, char zero, std::int64_t &lf)
	{
		const __m256i newline = _mm256_set1_epi8('\n');
		// The blocks' line ends, in four sums of 64 bits.
		__m256i sums = _mm256_setzero_si256();
		std::size_t k = i;
		for (; k + blocksize <= bytes.size(); k += blocksize) {
			__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes.data() + k));
			__m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes.data() + k + 32));
			__m256i low = specialsof(v, zero), high = specialsof(w, zero);
			__m256i vends = _mm256_cmpeq_epi8(v, newline), wends = _mm256_cmpeq_epi8(w, newline);
			__m256i specials = _mm256_or_si256(low, high);
			if (!_mm256_testz_si256(specials, specials)) {
				m.base = k;
				m.end = k + blocksize;
				m.withzeros = zero == '\0';
				fillfrom(m, low, high, vends, wends);
				break;
			}
			// Each line end's comparison is all ones: -1, so each byte
			// holds 0, 1 or 2.
			using Wide = unsigned char __attribute__((vector_size(32)));
			Wide ends = Wide{} - reinterpret_cast<Wide>(vends) - reinterpret_cast<Wide>(wends);
			sums += _mm256_sad_epu8(reinterpret_cast<__m256i>(ends), _mm256_setzero_si256());
		}
		__m128i half = _mm256_castsi256_si128(sums) + _mm256_extracti128_si256(sums, 1);
		lf += _mm_cvtsi128_si64(half) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half));
		return k - i;
	}

	// One instruction, inside code compiled for it: every processor with
	// AVX2 has it.
	static int bitcount(std::uint64_t bits)
	{
		return std::popcount(bits);
	}
};

// Whether the processor has AVX2, asked once, before main.
inline const bool hasavx2 = [] {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Calls `each` with the block policy this processor runs best, and
// returns what it returns: AVX2 where an x86-64 processor has it, else
// SSE2; words on every other processor.
template <typename Each>
auto withblocks(const Each &each)
{
#if defined(__x86_64__)
	if (hasavx2)
		return each(Avx2{});
	return each(Sse2{});
#else
	return each(Words{});
#endif
}

// Looks ahead in `bytes` from bytes[base], at most 64 bytes, into `m`:
// for zero bytes too where `zeros` is set.
template <typename Blocks>
void lookahead(Marks &m, std::string_view bytes, std::size_t base, bool zeros)
{
	m.base = base;
	m.end = std::min(bytes.size(), base + blocksize);
	m.withzeros = zeros;
	// Without zeros, the zero byte's comparison looks for "#" again.
	const char zero = zeros ? '\0' : '#';
	if (m.end - base < blocksize) {
		m.specials = m.lfs = 0;
		for (std::size_t k = base; k < m.end; ++k) {
			char c = bytes[k];
			m.specials |= std::uint64_t{c == '#' || c == '%' || c == '\r' || c == zero} << (k - base);
			m.lfs |= std::uint64_t{c == '\n'} << (k - base);
		}
	} else {
		Blocks::fill(m, bytes.data() + base, zero);
	}
	if (base == m.first && m.before == '\r')
		m.specials |= m.lfs & 1;
}

// Looks ahead in `bytes` from bytes[i], as `zeros` asks, unless the marks
// `m` cover it already: false at the bytes' end.
template <typename Blocks>
bool covered(Marks &m, std::string_view bytes, std::size_t i, bool zeros)
{
	if (i < m.end && (m.withzeros || !zeros))
		return true;
	if (i >= bytes.size())
		return false;
	lookahead<Blocks>(m, bytes, i, zeros);
	return true;
}

// Where the first "#" or line end of `bytes` from bytes[i] on is, or with
// `zeros` the first of those or a zero byte: bytes.size() where there is
// none. `i` never goes back, the marks `m` being of bytes from there on.
template <typename Blocks>
std::size_t nextmark(Marks &m, std::string_view bytes, std::size_t i, bool zeros)
{
	for (; covered<Blocks>(m, bytes, i, zeros); i = m.end)
		for (std::uint64_t bits = (m.specials | m.lfs) >> (i - m.base); bits != 0; bits &= bits - 1) {
			std::size_t k = i + static_cast<std::size_t>(std::countr_zero(bits));
			if (bytes[k] == '#' || bytes[k] == '\n' || (zeros && bytes[k] == '\0'))
				return k;
		}
	return bytes.size();
}

// Line ends, and of those CR LF, among a stretch of bytes.
struct Lineends {
	std::int64_t lf = 0, crlf = 0;
};

// Where the first "#" of `bytes` from bytes[i] on is, or "%" that starts
// a line, or with `zeros` those or a zero byte: bytes.size() where there
// is none. Counts the line ends before it into `lines`. `i` never goes
// back, the marks `m` being of bytes from there on. Stretches without
// specials go by in whole blocks (unstopped), their line ends counted in
// bulk; only the blocks that hold a special are looked at bit by bit.
template <typename Blocks>
std::size_t findevent(Marks &m, std::string_view bytes, std::size_t i, bool zeros, Lineends &lines)
{
	for (;; i = m.end) {
		if (i == m.end && i != m.first)
			i += Blocks::unstopped(m, bytes, i, zeros ? '\0' : '#', lines.lf);
		if (!covered<Blocks>(m, bytes, i, zeros))
			return bytes.size();
		std::size_t shift = i - m.base, n = m.end - i;
		std::uint64_t bits = m.specials >> shift;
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
		std::uint64_t below = n < blocksize ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0};
		lines.lf += Blocks::bitcount(m.lfs >> shift & below);
		if (bits != 0)
			return i + n;
	}
}

// findevent as the scan calls it, once for each event: inlined into the
// scan, but for AVX2 a call into code compiled for it, into which its
// blocks inline.
template <typename Blocks>
std::size_t nextevent(Marks &m, std::string_view bytes, std::size_t i, bool zeros, Lineends &lines)
{
	return findevent<Blocks>(m, bytes, i, zeros, lines);
}

#if defined(__x86_64__)
template <>
[[gnu::target("avx2,popcnt,bmi"), gnu::flatten]] inline std::size_t nextevent<Avx2>(
        Marks &m, std::string_view bytes, std::size_t i, bool zeros, Lineends &lines)
{
	return findevent<Avx2>(m, bytes, i, zeros, lines);
}
#endif
