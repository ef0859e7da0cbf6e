/* SPDX-License-Identifier: ISC */
/* The least a process can do for this job: open the file named by its
 * argument, read one 4096-byte window, write it out, exit. No logic. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	static char window[4096];
	ssize_t n;
	int fd;

	if (argc < 2 || (fd = open(argv[1], O_RDONLY)) < 0)
		return 1;
	n = pread(fd, window, sizeof window, 0);
	if (n > 0)
		write(1, window, (size_t)n);
	return 0;
}
