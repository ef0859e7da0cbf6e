// SPDX-License-Identifier: ISC
// adagifer-check --fix: a data file written again in the clean layout.
#pragma once

// Writes the file at path to standard output in the clean layout, never
// touching the file: one "#" at the start of each entry and none at the
// end, each entry closed by a line end, no byte order mark, no zero bytes
// and no empty entries. With frompercent the file's entries are separated
// by lines holding only "%". Warns on standard error of what it keeps or
// drops that the author may not expect. Returns 0, 1 after a warning, or 2
// when the file cannot be read.
int fixfile(const char *path, bool frompercent);
