/* SPDX-License-Identifier: ISC */
/* The least any process can spend on the job: no C library, only _start
 * and the system calls open, fstat, pread and write, then exit. Opens the
 * file named by its argument, asks its length, reads one 4096-byte
 * window at its start and writes what it read. For x86-64 Linux, built
 * with -nostdlib -static. */
enum { sys_write = 1, sys_open = 2, sys_fstat = 5, sys_pread = 17, sys_exit_group = 231 };

static long sys(long n, long a, long b, long c, long d)
{
	register long r10 __asm__("r10") = d;
	long r;

	__asm__ volatile("syscall"
	                 : "=a"(r)
	                 : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10)
	                 : "rcx", "r11", "memory");
	return r;
}

/* The kernel leaves argc, then argv, at the stack pointer. */
__asm__(".globl _start\n"
        "_start:\n"
        "\tmov %rsp, %rdi\n"
        "\tand $-16, %rsp\n"
        "\tcall run\n"
        "\thlt\n");

/* Called by _start with the stack as the kernel left it; never returns. */
__attribute__((noreturn, used)) void run(long *stack)
{
	long st[18]; /* the kernel's struct stat: 144 bytes */
	char **argv = (char **)(stack + 1);
	long fd;
	int status = 1;

	if (stack[0] >= 2 && (fd = sys(sys_open, (long)argv[1], 0, 0, 0)) >= 0 &&
	    sys(sys_fstat, fd, (long)st, 0, 0) == 0) {
		static char window[4096];
		long n = sys(sys_pread, fd, (long)window, sizeof window, 0);
		if (n > 0)
			sys(sys_write, 1, (long)window, n, 0);
		status = 0;
	}
	sys(sys_exit_group, status, 0, 0, 0);
	__builtin_unreachable();
}
