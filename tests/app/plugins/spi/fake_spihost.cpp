// A stand-in for the plug-in helper program that answers against the
// rules, as TW_FAKE_SPIHOST_ANSWER says: "frame N" announces an answer of
// N bytes and sends none; "block N" answers a call with one raw block of
// N bytes. Opening and freeing answer as the helper does.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/SpiWire.h"

namespace {

bool ReadAll(int fd, void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  while (n > 0) {
    const ssize_t k = read(fd, b, n);
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool WriteAll(int fd, const void* p, size_t n) {
  auto* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    const ssize_t k = write(fd, b, n);
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool Send(int fd, const std::vector<uint8_t>& m) {
  const uint64_t n = m.size();
  return WriteAll(fd, &n, 8) && WriteAll(fd, m.data(), m.size());
}

[[noreturn]] void Wait() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int fd = std::atoi(argv[1]);
  const char* how = std::getenv("TW_FAKE_SPIHOST_ANSWER");
  char kind[16] = {};
  unsigned long long size = 0;
  if (how == nullptr || std::sscanf(how, "%15s %llu", kind, &size) != 2) return 2;
  for (;;) {
    uint64_t n = 0;
    if (!ReadAll(fd, &n, 8) || n > (1u << 20)) return 0;
    std::vector<uint8_t> req(n);
    if (!ReadAll(fd, req.data(), n)) return 0;
    tw::spi::wire::Reader r(req.data(), req.size());
    uint32_t op = 0;
    if (!r.U32(op)) return 2;
    tw::spi::wire::Writer w;
    if (op == tw::spi::wire::kOpen) {
      w.I64(1);
      w.U32(0x1FF);  // every entry point
      w.Str("");
    } else if (op == tw::spi::wire::kFree) {
      w.I64(1);
      w.U32(0);
    } else if (std::strcmp(kind, "frame") == 0) {
      const uint64_t announced = size;
      if (!WriteAll(fd, &announced, 8)) return 0;
      Wait();
    } else {
      w.I64(0);
      w.U32(tw::spi::wire::kCalled);
      w.U32(1);
      w.U32(1);
      w.I64(static_cast<int64_t>(size));
      if (!Send(fd, w.Data())) return 0;
      const std::vector<uint8_t> bytes(std::min<unsigned long long>(size, 1u << 16), 0);
      if (!WriteAll(fd, bytes.data(), bytes.size())) return 0;
      if (size > bytes.size()) Wait();
      continue;
    }
    if (!Send(fd, w.Data())) return 0;
  }
}
