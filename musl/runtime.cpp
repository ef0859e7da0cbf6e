// SPDX-License-Identifier: ISC
// The libstdc++ routines the musl program can name: the program links no
// libstdc++, whose archive is built for glibc.
#include <cstdlib>

// NOLINTNEXTLINE(cert-dcl58-cpp): the library's hooks live in std.
namespace std {
// std::string_view::substr calls it for a start past the end, which the
// core never asks for; unoptimised builds still name it. The run ends
// with abort's signal, as an uncaught exception would end it. The name
// and the signature are the library's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp)
[[noreturn]] void __throw_out_of_range_fmt(const char *, ...)
{
	std::abort();
}

// The checks of std::span, std::array and std::string_view call it for an
// index out of range where the build defines _GLIBCXX_ASSERTIONS, as many
// distributions' compiler flags do. The run ends with abort's signal and
// writes nothing, since standard error is never written. The name and the
// signature are the library's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[noreturn]] void __glibcxx_assert_fail(const char *, int, const char *, const char *) noexcept
{
	std::abort();
}
} // namespace std
