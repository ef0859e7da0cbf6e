/* SPDX-License-Identifier: ISC */
/* peak PROGRAM [ARG...]: runs the program with its output to /dev/null and
 * prints its peak resident set in KiB, read from the kernel the moment it
 * exits, and the page faults it took from its exec to its exit. (The
 * rusage of a child also counts the parent's memory, and its own faults
 * before the exec.) */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

/* The process's minor and major page faults so far, or -1. */
static long faults(pid_t pid)
{
	char path[64], line[1024], *at;
	unsigned long minor, major;
	FILE *f;
	int got;

	snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
	if ((f = fopen(path, "r")) == NULL)
		return -1;
	at = fgets(line, sizeof line, f);
	fclose(f);
	/* After the name, which may hold spaces, in parentheses: state, five
	 * numbers, minflt, cminflt, majflt. */
	if (at == NULL || (at = strrchr(line, ')')) == NULL)
		return -1;
	got = sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %lu %*u %lu", &minor, &major);
	return got == 2 ? (long)(minor + major) : -1;
}

static long vmhwm(pid_t pid)
{
	char path[64], line[256];
	long kib = -1;
	FILE *f;

	snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
	if ((f = fopen(path, "r")) == NULL)
		return -1;
	while (fgets(line, sizeof line, f) != NULL)
		if (strncmp(line, "VmHWM:", 6) == 0)
			kib = strtol(line + 6, NULL, 10);
	fclose(f);
	return kib;
}

int main(int argc, char **argv)
{
	long kib = -1, before = -1, after = -1;
	int status;
	pid_t pid;

	if (argc < 2) {
		fputs("usage: peak PROGRAM [ARG...]\n", stderr);
		return 2;
	}
	if ((pid = fork()) < 0)
		return 2;
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		ptrace(PTRACE_TRACEME, 0, NULL, NULL);
		execv(argv[1], argv + 1);
		_exit(127);
	}
	/* Stopped at its exec: from here on, stop it once more at its exit. */
	waitpid(pid, &status, 0);
	before = faults(pid);
	ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)PTRACE_O_TRACEEXIT);
	ptrace(PTRACE_CONT, pid, NULL, NULL);
	while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) &&
	       !WIFSIGNALED(status)) {
		int sig = 0;
		if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
			kib = vmhwm(pid);
			after = faults(pid);
		}
		else if (WIFSTOPPED(status))
			sig = WSTOPSIG(status);
		ptrace(PTRACE_CONT, pid, NULL, (void *)(long)sig);
	}
	if (kib < 0 || before < 0 || after < 0)
		return 1;
	printf("%ld %ld\n", kib, after - before);
	return 0;
}
