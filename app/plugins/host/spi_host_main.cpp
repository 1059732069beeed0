// The plug-in helper process: the program starts it with one end of a
// socket pair as file descriptor 3 and sends it every plug-in call.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "plugins/SpiHostProcess.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // In a process group of its own: it ends with the program, not with
  // the program's terminal.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return 0;
  return tw::spi::RunSpiHost(std::atoi(argv[1]));
}
