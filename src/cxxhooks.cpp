// SPDX-License-Identifier: ISC
// The libstdc++ routines that the programs linked without libstdc++ can
// name: adagifer on musl, whose libstdc++ archive is built for glibc, and
// the DOS image, which links no library at all. Each ends the run through
// abort: musl's raises its signal, as an uncaught exception would end the
// run; the DOS image's (dos/runtime.cpp) ends it with status 255. Neither
// writes anything, since standard error is never written.
#include <cstdlib>

// NOLINTNEXTLINE(cert-dcl58-cpp): the library's hooks live in std.
namespace std {
// std::string_view's substr and copy call it for a start past the end,
// which the core never asks for; a build that does not inline them still
// names it, as the DOS image's, built for size, does. The name and the
// signature are the library's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl50-cpp)
[[noreturn]] void __throw_out_of_range_fmt(const char *, ...)
{
	std::abort();
}

// The checks of std::span, std::array and std::string_view call it for an
// index out of range where the build defines _GLIBCXX_ASSERTIONS, as many
// distributions' compiler flags do. The name and the signature are the
// library's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[noreturn]] void __glibcxx_assert_fail(const char *, int, const char *, const char *) noexcept
{
	std::abort();
}
} // namespace std
