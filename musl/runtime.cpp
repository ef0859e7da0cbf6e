// SPDX-License-Identifier: ISC
// The one libstdc++ routine the musl program can name: the program links
// no libstdc++, whose archive is built for glibc.
#include <cstdlib>

// NOLINTNEXTLINE(cert-dcl58-cpp): the library's hook lives in std.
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
} // namespace std
