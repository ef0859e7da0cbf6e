// SPDX-License-Identifier: ISC
// Text for the Windows console. A console shows what it is given in its
// code page, rarely UTF-8; given UTF-16 it shows every character. So valid
// UTF-8 bound for a console goes as UTF-16, and everything else, files and
// pipes included, stays bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "utf8.h"

// Converts as many leading characters of text, valid UTF-8, as fit in
// into to UTF-16, each LF as CR LF, and removes them from text: the count
// of units written. No character and no CR LF is split; into must hold at
// least two units.
std::size_t widen(std::string_view &text, std::span<wchar_t> into);

// Whether the C runtime's handle fd (standard output 1, standard error 2)
// is a console.
bool isconsole(int fd);

// Writes text, valid UTF-8, to the console at fd as UTF-16, each LF as
// CR LF, in pieces of a few hundred characters: false when not all of it
// could be written.
bool writeconsole(int fd, std::string_view text);
