// SPDX-License-Identifier: ISC
// adagifer-check's command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "check.h"
#include "fix.h"

static const char usage[] =
	"usage: adagifer-check [--table] [--quiet] FILE...\n"
	"       adagifer-check --fix [--from-percent] FILE\n"
	"Shows what adagifer makes of each data FILE: for every one of the 65536\n"
	"seeds a run can have, the entry it prints.\n"
	"  --table         one tab-separated row per entry, instead of the summary\n"
	"                  and the warnings\n"
	"  --quiet         print only the warnings\n"
	"  --fix           write FILE in the clean layout to standard output\n"
	"  --from-percent  with --fix: FILE's entries are separated by lines of \"%\"\n"
	"  -h, --help      show this text\n"
	"  --version       show the version\n"
	"Options may stand anywhere; \"--\" ends them.\n"
	"Exit status: 0 no warnings; 1 warnings; 2 a file could not be read or\n"
	"changed while being read, the output could not be written, or the\n"
	"command line is wrong.\n";

int main(int argc, char **argv)
{
	bool table = false, quiet = false, fix = false, frompercent = false;
	std::vector<const char *> files;
	bool options = true;
	for (int i = 1; i < argc; ++i) {
		std::string_view arg = argv[i];
		if (!options || arg.size() < 2 || arg[0] != '-') {
			files.push_back(argv[i]);
		} else if (arg == "--") {
			options = false;
		} else if (arg == "--table") {
			table = true;
		} else if (arg == "--quiet") {
			quiet = true;
		} else if (arg == "--fix") {
			fix = true;
		} else if (arg == "--from-percent") {
			frompercent = true;
		} else if (arg == "--help" || arg == "-h") {
			std::fputs(usage, stdout);
			return std::fflush(stdout) == 0 ? 0 : 2;
		} else if (arg == "--version") {
			std::printf("adagifer-check %s\n", VERSION);
			return std::fflush(stdout) == 0 ? 0 : 2;
		} else {
			std::fprintf(stderr, "adagifer-check: unknown option %s\n%s", argv[i],
			             usage);
			return 2;
		}
	}
	const char *wrong = nullptr;
	if (files.empty())
		wrong = "no FILE given";
	else if (fix && files.size() > 1)
		wrong = "--fix takes one FILE";
	else if (fix && (table || quiet))
		wrong = "--fix goes with neither --table nor --quiet";
	else if (frompercent && !fix)
		wrong = "--from-percent goes with --fix";
	if (wrong != nullptr) {
		std::fprintf(stderr, "adagifer-check: %s\n%s", wrong, usage);
		return 2;
	}
	int status = 0;
	if (fix)
		status = fixfile(files[0], frompercent);
	else
		for (const char *file : files)
			status = std::max(status, check(file, table, quiet));
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		std::fprintf(stderr, "adagifer-check: standard output: %s\n",
		             errno != 0 ? std::strerror(errno) : "cannot be written");
		return 2;
	}
	return status;
}
