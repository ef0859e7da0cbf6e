// SPDX-License-Identifier: ISC
#include "check.h"

#include "count.h"
#include "digest.h"
#include "findings.h"
#include "input.h"
#include "platform.h"
#include "report.h"

Failure countread(const reader &file, std::int64_t length, bool racy, Counts &c,
                  const std::function<void(const Counted &)> &each, int runs)
{
	// Only a second reading needs the digest of the first.
	c.digests = racy;
	if (Failure failed = count(file, length, c, each, runs))
		return failed;
	if (!racy)
		return {};
	Digest again;
	Failure failed = readchunks(file, 0, length,
	                            [&](std::string_view bytes, std::int64_t) { mix(again, bytes); });
	if (!failed && sum(again) != sum(c.digest))
		return {Kind::changed, bytesmoved};
	return failed;
}

int check(const char *path, bool table, bool quiet, bool withpath)
{
	Input in;
	Failure failed = openinput(path, in);
	if (isoutput(failed)) {
		// What is held for standard output, the table's header among it,
		// would go into the file.
		endoutput(path, failed);
		return 2;
	}
	if (failed) {
		tell(path, failed);
		return 2;
	}
	int worst = checkopened(path, in, {readhandle, &in.handle.fd}, table, quiet, withpath);
	// Written before the next file is opened, which may be one of the
	// streams by then.
	flushout();
	return worst;
}

int checkopened(const char *path, const Input &in, const reader &data, bool table, bool quiet,
                bool withpath)
{
	std::string_view file = withpath ? path : "";
	Counts c;
	Findings f;
	Failure failed = countread(data, in.length, racy(in), c, [&](const Counted &counted) {
		if (table)
			tablerow(file, counted);
		judgeentry(f, c, counted);
	});
	failed = afterreading(path, in, failed);
	if (failed) {
		tell(path, failed);
		return 2;
	}
	judgefile(f, c);
	if (table) {
		tableend(file, c);
	} else {
		if (!quiet)
			summary(path, c, f);
		report(path, f);
	}
	return status(f);
}
