// SPDX-License-Identifier: ISC
// adagifer-check's check of one data file: count, findings, report.
#pragma once

#include <cstdint>
#include <functional>

#include "count.h"
#include "failure.h"
#include "input.h"

// Counts into `c` the file of `length` bytes as count does and, where
// `racy` (its stamp cannot vouch for the reading), reads it once more and
// holds that reading to the count's. Returns what stopped it, if
// anything: changed where the readings differ, or what either met.
Failure countread(const reader &file, std::int64_t length, bool racy, Counts &c,
                  const std::function<void(const Counted &)> &each, int runs = seeds);

// Checks the file at `path`, printing its summary and its warnings (only
// the warnings with `quiet`; only its table's rows with `table`, each
// beginning with the path where `withpath` is set), all written by the
// time it returns: 0 when it has no warning that counts, 1 when it has, 2
// when it cannot be read or changes meanwhile, with a message on
// standard error. A file that is one of the streams by the time it is
// opened ends the output (endoutput), what was held for it unwritten.
int check(const char *path, bool table, bool quiet, bool withpath);

// Checks the file at `path` as check does, once it is open as `in`,
// reading it through `data` (in tests, a reader of their own).
int checkopened(const char *path, const Input &in, const reader &data, bool table, bool quiet,
                bool withpath);
