/* SPDX-License-Identifier: ISC */
/* rounds N PROGRAM [ARG...] [-- PROGRAM [ARG...]]...: runs every program
 * once a round for N rounds, each round in an order of its own drawn at
 * random, with standard output to /dev/null, and prints one line a
 * round: each program's wall time in nanoseconds, in the order given, from
 * just before its spawn to just after its exit is reaped. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { most = 16 };

static long long now(void)
{
	struct timespec t;

	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* The wall time of one run of argv[0], or -1 when it could not run or
 * ended with a status other than 0. */
static long long timed(char **argv)
{
	long long start = now();
	int status;
	pid_t pid;

	if (posix_spawn(&pid, argv[0], NULL, NULL, argv, environ) != 0 ||
	    waitpid(pid, &status, 0) != pid)
		return -1;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return now() - start;
}

int main(int argc, char **argv)
{
	char **programs[most];
	long long times[most];
	int order[most], n = 0, rounds, out, null;
	unsigned long long random;

	if (argc < 3 || (rounds = atoi(argv[1])) <= 0) {
		fputs("usage: rounds N PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n", stderr);
		return 2;
	}
	for (int i = 2; i < argc && n < most; ++i) {
		programs[n++] = &argv[i];
		while (i < argc && strcmp(argv[i], "--") != 0)
			++i;
		if (i < argc)
			argv[i] = NULL;
	}
	/* The programs write to /dev/null; the times go to the first output. */
	out = dup(1);
	null = open("/dev/null", O_WRONLY);
	if (out < 0 || null < 0 || dup2(null, 1) < 0)
		return 2;
	FILE *report = fdopen(out, "w");
	random = (unsigned long long)now() ^ (unsigned long long)getpid();
	for (int r = 0; r < rounds; ++r) {
		for (int i = 0; i < n; ++i)
			order[i] = i;
		/* Fisher-Yates, drawing from a 64-bit xorshift. */
		for (int i = n - 1; i > 0; --i) {
			random ^= random << 13;
			random ^= random >> 7;
			random ^= random << 17;
			int j = (int)(random % (unsigned long long)(i + 1));
			int t = order[i];
			order[i] = order[j];
			order[j] = t;
		}
		for (int i = 0; i < n; ++i)
			if ((times[order[i]] = timed(programs[order[i]])) < 0) {
				fprintf(stderr, "rounds: %s failed\n", programs[order[i]][0]);
				return 1;
			}
		for (int i = 0; i < n; ++i)
			fprintf(report, "%lld%c", times[i], i + 1 < n ? ' ' : '\n');
	}
	return fclose(report) == 0 ? 0 : 1;
}
