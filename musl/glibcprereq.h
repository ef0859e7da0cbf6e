// SPDX-License-Identifier: ISC
// Read before every source of the musl program. libstdc++'s headers are
// configured for glibc, and their os_defines.h tests glibc's version with
// __GLIBC_PREREQ, which musl does not define: the test then fails to
// parse. Read as "not that glibc", it leaves libstdc++ assuming nothing of
// glibc; the program uses only the header-only parts (string_view, span,
// array), which ask nothing of the C library beyond musl's own headers.
#pragma once

#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
