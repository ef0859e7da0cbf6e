// SPDX-License-Identifier: ISC
// adagifer-check's command line.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "failure.h"
#include "fix.h"
#include "input.h"
#include "kinds.h"
#include "offset.h"
#include "report.h"
#include "system.h"

// The usage text, its exit statuses named from the kinds themselves.
static std::string usage()
{
	std::string notes;
	for (const Message &m : messages)
		if (m.level == Level::note)
			notes.append(notes.empty() ? "" : ", ").append(m.name);
	// "a, b, c" becomes "a, b and c".
	std::size_t last = notes.rfind(", ");
	if (last != std::string::npos)
		notes.replace(last, 2, " and ");
	return "usage: adagifer-check [--table] [--quiet] FILE...\n"
	       "       adagifer-check --fix [--from-percent] FILE\n"
	       "Shows what adagifer makes of each data FILE: for every one of the " +
	       std::to_string(seeds) +
	       "\n"
	       "seeds a run can have, the entry it prints.\n"
	       "  --table         one tab-separated row per entry, instead of the summary\n"
	       "                  and the warnings\n"
	       "  --quiet         print only the warnings\n"
	       "  --fix           write FILE in the clean layout to standard output\n"
	       "  --from-percent  with --fix: FILE's entries are separated by lines of \"%\"\n"
	       "  -h, --help      show this text\n"
	       "  --version       show the version\n"
	       "Options may stand anywhere; \"--\" ends them.\n"
	       "Exit status: 0 no warnings that count (" +
	       notes +
	       " do not);\n"
	       "1 warnings that count; 2 a file could not be read or changed while being\n"
	       "read, the output could not be written, or the command line is wrong.\n";
}

// Ends a run with `status`: what out holds is written, or the run ends
// with 2 and says why; it ends with 2 too where standard error lost what
// it was given.
static int finish(int status)
{
	Failure failed = flushout();
	tell(std::nullopt, failed);
	return !failed && !errorslost() ? status : 2;
}

// The run of the command line `argv`, of `argc` arguments, which ends
// with the status it gives.
static int run(int argc, char **argv)
{
	std::vector<std::string> args = arguments(argc, argv);
	bool table = false, quiet = false, fixing = false, frompercent = false;
	std::vector<const char *> files;
	bool options = true;
	for (std::size_t i = 1; i < args.size(); ++i) {
		std::string_view arg = args[i];
		if (!options || arg.size() < 2 || arg[0] != '-') {
			files.push_back(args[i].c_str());
		} else if (arg == "--") {
			options = false;
		} else if (arg == "--table") {
			table = true;
		} else if (arg == "--quiet") {
			quiet = true;
		} else if (arg == "--fix") {
			fixing = true;
		} else if (arg == "--from-percent") {
			frompercent = true;
		} else if (arg == "--help" || arg == "-h") {
			out(usage());
			return finish(0);
		} else if (arg == "--version") {
			out("adagifer-check " VERSION "\n");
			return finish(0);
		} else {
			say(std::nullopt, 0, Kind::commandline, "unknown option " + std::string(arg));
			errout(usage());
			return 2;
		}
	}
	const char *wrong = nullptr;
	if (files.empty())
		wrong = "no FILE given";
	else if (fixing && files.size() > 1)
		wrong = "--fix takes one FILE";
	else if (fixing && (table || quiet))
		wrong = "--fix goes with neither --table nor --quiet";
	else if (frompercent && !fixing)
		wrong = "--from-percent goes with --fix";
	if (wrong != nullptr) {
		say(std::nullopt, 0, Kind::commandline, wrong);
		errout(usage());
		return 2;
	}
	// Refused before a byte is written: what is written into a file while
	// it is read would be read back.
	std::vector<Failure> refused = intooutput(files);
	for (const Failure &f : refused)
		tell(std::nullopt, f);
	if (!refused.empty())
		return 2;
	int worst = 0;
	bool several = files.size() > 1;
	if (table && !fixing)
		tablehead(several);
	for (const char *file : files) {
		try {
			worst = std::max(worst, fixing ? fixfile(file, frompercent)
			                               : check(file, table, quiet, table && several));
		} catch (const std::bad_alloc &) {
			// A limit on the run's memory (ulimit -v): what was said of
			// the file stands, and the run goes on with the next.
			say(file, 0, Kind::outofmemory, "");
			worst = 2;
		}
		// A file that was one of the streams by the time it was opened
		// ends the run, which writes nothing more.
		if (outputended())
			break;
	}
	return finish(worst);
}

int main(int argc, char **argv)
{
	// Else a file the check opens could take a closed stream's place, and
	// what is meant for that stream would go into it.
	if (!openstandard())
		return 2;
	failpastlimit();
	try {
		return run(argc, argv);
	} catch (const std::bad_alloc &) {
		// Memory refused before the files' work, or after it: of no file.
		say(std::nullopt, 0, Kind::outofmemory, "");
		return finish(2);
	}
}
