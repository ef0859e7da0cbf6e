// SPDX-License-Identifier: ISC
// The data file read in chunks, once, in order: what the check, --fix and
// the count read it in, and what stops a reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "entry.h"
#include "failure.h"

// The bytes the check reads of a file at a time, and writes at a time:
// --fix to its scratch file, the report to standard output.
constexpr std::size_t chunksize = 1 << 20;

// A read of the file that failed at byte `at`, as errno tells:
// cannot-read.
Failure readfailure(std::int64_t at);

// A file that ended at byte `at`, before the `end` it had: changed.
Failure endsearly(std::int64_t at, std::int64_t end);

// Reads into `into` the bytes of `file` at offset `at`, in one read of at
// most into.size() bytes, none past `end`, and puts their count in `got`.
// Returns what stopped it: cannot-read where the read fails, changed
// where it finds the file's end before `end`.
Failure readchunk(const reader &file, std::int64_t at, std::int64_t end, std::span<char> into,
                  std::size_t &got);

// What is handed a chunk of the file: its bytes and their offset.
using Chunkeach = std::function<void(std::string_view, std::int64_t)>;

// Reads the bytes of `file` from `first` up to `end` once, in order, in
// chunks of at most chunksize, one after another, handing each to `each`
// with its offset. Returns what stopped the reading, if anything, as
// readchunk says it: the chunks before it have been handed over whole.
Failure readchunks(const reader &file, std::int64_t first, std::int64_t end, const Chunkeach &each);
