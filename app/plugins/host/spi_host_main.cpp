// The plug-in helper process: the program starts it with one end of a
// socket pair as file descriptor 3 and sends it every plug-in call.
#include <cstdlib>

#include "plugins/SpiHostProcess.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  return tw::spi::RunSpiHost(std::atoi(argv[1]));
}
