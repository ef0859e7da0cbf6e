/* SPDX-License-Identifier: ISC */
/* The job of bench/limit.c in C, with the C library's start-up: open the
 * file named by its argument, ask its length, read one 4096-byte window,
 * write it out, exit. No logic. Built statically, once with each C
 * library: the floor that library sets. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	static char window[4096];
	struct stat st;
	ssize_t n;
	int fd;

	if (argc < 2 || (fd = open(argv[1], O_RDONLY)) < 0 || fstat(fd, &st) != 0)
		return 1;
	n = pread(fd, window, sizeof window, 0);
	if (n > 0)
		write(1, window, (size_t)n);
	return 0;
}
