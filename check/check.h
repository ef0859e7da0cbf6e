// SPDX-License-Identifier: ISC
// adagifer-check's count of what the picker makes of a data file.
#pragma once

// Checks the file at path, printing its summary and warnings (only the
// warnings with quiet; only its table with table): 0 when it has no
// warning that counts, 1 when it has, 2 when it cannot be read or changes
// meanwhile, with a message on standard error.
int check(const char *path, bool table, bool quiet);
