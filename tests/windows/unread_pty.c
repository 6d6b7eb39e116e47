/*
 * A pseudo-terminal whose other end nobody reads, for the short-write test
 * of the Win32 serial service under Wine (scripts/test-windows.sh). Prints
 * the terminal's path and waits; once its standard input ends, it reads
 * everything that was written to the terminal, prints the number of bytes
 * and exits. Built with the host's compiler; never shipped.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    perror("unread_pty: posix_openpt");
    return 1;
  }
  /* Raw, so that the count read here is the count written there. */
  struct termios raw;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    perror("unread_pty: slave");
    return 1;
  }
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  printf("%s\n", ptsname(master));
  fflush(stdout);

  char sink[4096];
  while (read(STDIN_FILENO, sink, sizeof sink) > 0) {
  }

  /* Everything that is waiting, then nothing for 200 ms: the writer is done. */
  long long total = 0;
  struct pollfd p = {master, POLLIN, 0};
  while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = read(master, sink, sizeof sink);
    if (n <= 0) break;
    total += n;
  }
  close(slave);
  printf("%lld\n", total);
  return 0;
}
