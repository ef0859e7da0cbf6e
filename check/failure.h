// SPDX-License-Identifier: ISC
// What stopped a read, a write or a check of a file: the one way a
// failure travels in adagifer-check. Whatever meets it returns it, and
// only the top, where the work began, says it, once (tell, in report.h).
#pragma once

#include <string>

#include "kinds.h"

// A failure: its kind (Kind::none when nothing failed) and its text, to
// be said under `subject`, or under the file's path where `subject` is
// empty. `if (failed)` asks whether something failed, `if (!failed)`
// whether nothing did.
struct Failure {
	Kind kind = Kind::none;
	std::string why{};
	std::string subject{};

	explicit operator bool() const { return kind != Kind::none; }
};

// The subject of a failure of standard error itself, which nothing says:
// the words would go into what failed.
constexpr const char *standarderror = "standard error";
