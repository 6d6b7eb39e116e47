/*
 * Preloaded into Wine by scripts/test-windows.sh, for the tests only; never
 * shipped. A Linux pseudo-terminal has no parity: the kernel drops PARENB,
 * and the C library then reports the whole tcsetattr as failed (EINVAL)
 * although every other setting took effect. Wine passes that failure on
 * from SetCommState, so the link's second settings change (odd parity, as on
 * a real cable) would fail. This treats that one case as the success it is
 * on a pseudo-terminal: every other failure stays a failure.
 *
 * Built with the host's compiler: cc -shared -fPIC -o shim.so this.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <termios.h>

typedef int (*TcSetAttr)(int, int, const struct termios *);

static int SameButParity(const struct termios *wanted, const struct termios *now) {
  const tcflag_t parity = PARENB | PARODD;
  return (now->c_cflag & ~parity) == (wanted->c_cflag & ~parity) && now->c_iflag == wanted->c_iflag &&
         now->c_oflag == wanted->c_oflag && now->c_lflag == wanted->c_lflag &&
         cfgetospeed(now) == cfgetospeed(wanted) && cfgetispeed(now) == cfgetispeed(wanted);
}

int tcsetattr(int fd, int when, const struct termios *wanted) {
  static TcSetAttr real = NULL;
  if (real == NULL) {
    real = (TcSetAttr)dlsym(RTLD_NEXT, "tcsetattr");
    if (real == NULL) abort();
  }
  const int result = real(fd, when, wanted);
  if (result == 0 || errno != EINVAL || (wanted->c_cflag & PARENB) == 0) return result;
  const int saved = errno;
  struct termios now;
  if (tcgetattr(fd, &now) == 0 && (now.c_cflag & PARENB) == 0 && SameButParity(wanted, &now)) return 0;
  errno = saved;
  return result;
}
