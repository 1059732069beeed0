/*
 * Runs plug-in calls in a helper process, so that a crash or a hang there ends the helper and not
 * the program. IsolatedLoader encodes each call as a request, sends it over a socket pair and
 * waits for the answer until a deadline; RunSpiHost is the loop at the other end, which carries
 * the request out through a DirectLoader. A frame is an 8-byte length and a body; large blocks
 * travel as shared-memory descriptors beside the length, the others as raw bytes after the body.
 * Requests name a module by path, so a newly started helper can serve modules loaded before it. A
 * failed exchange stops the helper, and a call that counts as a fault also sets its plug-in's path
 * aside.
 */
#include "plugins/SpiHostProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "plugins/LocalMemory.h"
#include "plugins/SpiWire.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

extern char** environ;

namespace tw::spi {
namespace {

// The socket's number inside the helper. Start also passes it as the text argument "3", so the two
// must change together.
constexpr int kChildFd = 3;

// The monotonic clock keeps deadlines right when the system time is changed.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes all bytes; false on error. Never raises SIGPIPE.
bool SendAll(int fd, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    const ssize_t k = send(fd, b, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// How a read ended.
enum class Got { kOk, kLate, kGone, kTooLarge, kBroken };

// The process at the other end: its id and a descriptor that becomes
// readable when it ends (-1 where the system has none).
struct Peer {
  pid_t pid = 0;
  int pidfd = -1;
};

// WNOWAIT leaves the ended child unreaped, so Stop can still collect its status. With WNOHANG the
// call also succeeds when nothing has ended, which is why si_pid is compared too.
bool Exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A default Peer (pid 0, no descriptor) never counts as gone.
bool Gone(const Peer& peer) {
  if (peer.pidfd >= 0) {
    pollfd pf{peer.pidfd, POLLIN, 0};
    return poll(&pf, 1, 0) > 0;
  }
  return peer.pid > 0 && Exited(peer.pid);
}

// Waits until fd has something to read: kLate once the deadline (-1:
// none) has passed, kGone when the peer ended first. The peer's own end
// counts, not the socket's: a child it left may hold the socket open.
Got WaitReadable(int fd, const Peer& peer, int64_t deadline) {
  // With no deadline and no peer to watch, as in the helper's loop, the blocking receive that
  // follows does the waiting.
  if (deadline < 0 && peer.pid <= 0) return Got::kOk;
  for (;;) {
    int64_t left = deadline < 0 ? INT_MAX : deadline - NowMs();
    // For example, with 5000 ms left the wait is cut to 20 ms; if nothing came and the peer still
    // runs, the loop goes round with about 4980 ms left.
    if (left <= 0) return Got::kLate;
    // Without a process descriptor the peer is looked at between short waits.
    if (peer.pidfd < 0 && peer.pid > 0) left = std::min<int64_t>(left, 20);
    pollfd pf[2] = {{fd, POLLIN, 0}, {peer.pidfd, POLLIN, 0}};
    const nfds_t n = peer.pidfd >= 0 ? 2 : 1;
    const int r = poll(pf, n, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Got::kBroken;
    // Tested before the peer's end, so an answer written by a helper that then ended is still
    // read.
    if (pf[0].revents != 0) return Got::kOk;  // bytes, or the stream's end
    if ((n == 2 && pf[1].revents != 0) || (peer.pidfd < 0 && Gone(peer))) return Got::kGone;
  }
}

// Reads exactly n bytes before the deadline (-1: none).
Got RecvAll(int fd, void* p, size_t n, int64_t deadline, const Peer& peer) {
  uint8_t* b = static_cast<uint8_t*>(p);
  while (n > 0) {
    // The same absolute deadline is used for every piece, so a sender that trickles bytes cannot
    // stretch the limit.
    const Got w = WaitReadable(fd, peer, deadline);
    if (w != Got::kOk) return w;
    const ssize_t k = recv(fd, b, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k == 0 || (k < 0 && errno == ECONNRESET)) return Got::kGone;
    if (k < 0) return Got::kBroken;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return Got::kOk;
}

// Sizes the control buffers of both sides. PutBlock stops at this number and sends further blocks
// raw.
constexpr size_t kMaxFds = 4;

// The frame's length travels with the descriptors of its shared blocks.
bool SendFrame(int fd, const std::vector<uint8_t>& m, const std::vector<int>& fds = {}) {
  // The length goes in the machine's own byte order, as both ends run on the same machine.
  uint64_t n = m.size();
  iovec io{&n, 8};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
  if (!fds.empty() && fds.size() <= kMaxFds) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  ssize_t k;
  do {
    k = sendmsg(fd, &msg, MSG_NOSIGNAL);
  } while (k < 0 && errno == EINTR);
  if (k <= 0) return false;
  // The descriptors go with the first bytes, so a short send needs only the rest of the length:
  // after 3 bytes, the remaining 5 go by plain send.
  if (k < 8 && !SendAll(fd, reinterpret_cast<uint8_t*>(&n) + k, 8 - static_cast<size_t>(k))) return false;
  return SendAll(fd, m.data(), m.size());
}

// Reads the frame's length and any descriptors that came with it.
Got RecvHead(int fd, uint64_t& n, std::vector<int>& fds, int64_t deadline, const Peer& peer) {
  const Got w = WaitReadable(fd, peer, deadline);
  if (w != Got::kOk) return w;
  iovec io{&n, 8};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t k;
  do {
    // The received descriptors are marked close-on-exec at once, so a process spawned meanwhile
    // does not inherit them.
    k = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
  } while (k < 0 && errno == EINTR);
  if (k == 0 || (k < 0 && errno == ECONNRESET)) return Got::kGone;
  if (k < 0) return Got::kBroken;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The payload is the message length without its header: two descriptors give 8 bytes, so a
    // count of 2.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int f;
      std::memcpy(&f, CMSG_DATA(c) + i * sizeof(int), sizeof f);
      fds.push_back(f);
    }
  }
  // More descriptors came than the buffer holds. Those that did arrive are already in fds, and the
  // caller closes them.
  if (msg.msg_flags & MSG_CTRUNC) return Got::kBroken;
  if (k == 8) return Got::kOk;
  return RecvAll(fd, reinterpret_cast<uint8_t*>(&n) + k, 8 - static_cast<size_t>(k), deadline, peer);
}

// Must use the same length as the mapping in MapShared: mmap refuses 0 bytes, so an empty block is
// mapped as 1.
void Unmap(void* p, size_t n) { munmap(p, n ? n : 1); }

// On success the block table owns the mapping and gives it back through Unmap. The descriptor
// stays the caller's; closing it does not end the mapping.
SpiHandle MapShared(int fd, size_t size) {
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) < size) return 0;
  void* p = mmap(nullptr, size ? size : 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return 0;
  const SpiHandle h = local::Adopt(p, size, Unmap);
  // A failed Adopt has not taken the memory, so it is unmapped here.
  if (h == 0) munmap(p, size ? size : 1);
  return h;
}

void CloseAll(std::vector<int>& fds) {
  for (int f : fds) close(f);
  fds.clear();
}

// A frame of at most `max` bytes; its announced length in `length`. The
// length is checked before a byte is set aside for it.
Got RecvFrame(int fd, std::vector<uint8_t>& m, int64_t deadline, std::vector<int>& fds,
              const Peer& peer, uint64_t max, uint64_t& length) {
  // Cleared first because a failed receive may leave it unset, and it is reported afterwards. With
  // kTooLarge it keeps the announced size for the error text.
  length = 0;
  const Got h = RecvHead(fd, length, fds, deadline, peer);
  if (h != Got::kOk) return h;
  if (length > max) return Got::kTooLarge;
  try {
    m.resize(static_cast<size_t>(length));
  } catch (...) {
    return Got::kBroken;
  }
  return RecvAll(fd, m.data(), m.size(), deadline, peer);
}

// The order must match GetSource: memory flag, file, offset, bytes. A source that is a file sends
// an empty run of bytes, so the layout stays the same.
void PutSource(wire::Writer& w, const Source& s) {
  w.U32(s.memory ? 1 : 0);
  w.Str(s.file);
  w.I64(s.offset);
  w.Bytes(s.data, s.memory && s.data ? s.size : 0);
}

// On -1 the waits fall back to asking about the process id at short intervals.
int PidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

std::u16string Bytes(uint64_t n) { return FromUtf8(std::to_string(n)) + u" バイト"; }

// A status of -1 means that no wait status could be had, which gives the text without a signal or
// exit code.
std::u16string EndText(int status) {
  if (status >= 0 && WIFSIGNALED(status))
    return u"補助プロセスが異常終了しました (シグナル " + DecimalText(WTERMSIG(status)) + u")";
  if (status >= 0 && WIFEXITED(status))
    return u"補助プロセスが異常終了しました (終了コード " + DecimalText(WEXITSTATUS(status)) + u")";
  return u"補助プロセスが異常終了しました";
}

// Why an exchange that ended with `got` failed; `status`: the helper's
// wait status once ended.
CallReport Failure(Got got, int status, int32_t limitMs, uint64_t length) {
  // In the first three cases Stop may have killed the helper itself, so the status would only show
  // that SIGKILL. It is used just in the last case.
  switch (got) {
    case Got::kLate:
      return {CallStatus::kHung, DecimalText(limitMs) + u" ミリ秒以内に応答しませんでした"};
    case Got::kTooLarge:
      return {CallStatus::kBadAnswer, u"補助プロセスの応答が大きすぎます (" + Bytes(length) + u")"};
    case Got::kBroken:
      return {CallStatus::kBadAnswer, u"補助プロセスの応答が不正です"};
    default:
      return {CallStatus::kCrashed, EndText(status)};
  }
}

}  // namespace

// Slots emptied by Take hold 0 and are skipped. Freed slots become 0 as well, so a second Release
// does nothing, but the number of slots stays.
void IsolatedLoader::Answer::Release() {
  for (SpiHandle& h : handles) {
    if (h) local::Free(h);
    h = 0;
  }
}

// The caller becomes the owner; the emptied slot keeps a later Release from freeing the block.
SpiHandle IsolatedLoader::Answer::Take(size_t i) {
  if (i >= handles.size()) return 0;
  const SpiHandle h = handles[i];
  handles[i] = 0;
  return h;
}

// Copies at most n bytes. A missing block leaves out as it was, and a short one leaves its tail,
// so callers fill out beforehand.
void IsolatedLoader::Answer::CopyOut(size_t i, void* out, size_t n) {
  if (i >= handles.size() || handles[i] == 0) return;
  const size_t size = local::Size(handles[i]);
  std::memcpy(out, local::Lock(handles[i]), std::min(size, n));
  local::Unlock(handles[i]);
}

// No process is started here; the first Exchange does that.
IsolatedLoader::IsolatedLoader(std::string helperProgram) : program_(std::move(helperProgram)) {}

IsolatedLoader::~IsolatedLoader() { Stop(); }

bool IsolatedLoader::Start() {
  if (pid_ > 0) return true;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  // Large buffers: a picture's blocks pass in few steps.
  for (int fd : sv) {
    const int bytes = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The copy made by dup2 is not close-on-exec, so it lasts into the helper while the program's
  // own end does not.
  posix_spawn_file_actions_adddup2(&fa, sv[1], kChildFd);
  // A group of its own: what a plug-in starts there is ended with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>("3"), nullptr};
  pid_t pid = 0;
  const int r = posix_spawn(&pid, program_.c_str(), &fa, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  // The program must not keep the helper's end open, or it would never see the stream end when the
  // helper does.
  close(sv[1]);
  if (r != 0) {
    close(sv[0]);
    return false;
  }
  pid_ = pid;
  pidfd_ = PidFd(pid);
  fd_ = sv[0];
  return true;
}

// Ends the helper, if there is one, and returns its wait status, or -1 when there is none. May be
// called at any time; the next Exchange starts a new helper.
int IsolatedLoader::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  int status = -1;
  if (pid_ > 0) {
    // The whole group first, then the helper itself in case it has left that group. Both come
    // before waitpid: until the child is reaped, its id cannot pass to another process.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // A helper that had already ended keeps its own exit code or signal despite the kills, and
    // that is what EndText reports.
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
  }
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  return status;
}

// Returns false so that it can stand as the right side of an || after a failed parse.
bool IsolatedLoader::Broken(std::u16string why) {
  Stop();
  last_call_ = {CallStatus::kBadAnswer, std::move(why)};
  return false;
}

bool IsolatedLoader::Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer,
                              std::vector<int>& fds) {
  // A helper that ended between calls is no call's fault: a new one runs it.
  if (pid_ > 0 && Gone(Peer{pid_, pidfd_})) Stop();
  if (!Start()) {
    last_call_ = {CallStatus::kNoHelper, u"補助プロセスを起動できません"};
    return false;
  }
  const Peer peer{pid_, pidfd_};
  // One limit covers sending the request and receiving the answer; starting a helper is not
  // counted.
  const int64_t deadline = NowMs() + limit_ms_;
  uint64_t length = 0;
  const Got got = SendFrame(fd_, request) ? RecvFrame(fd_, answer, deadline, fds, peer, wire::kMaxAnswer, length)
                                          : Got::kGone;
  // Raw blocks may still be waiting in the socket. The caller must read them before the next
  // request, or they would be taken for a frame's length.
  if (got == Got::kOk) return true;
  CloseAll(fds);
  // Stopped before the report is made, because Failure needs the wait status. The loaded modules
  // stay listed.
  const int status = Stop();
  last_call_ = Failure(got, status, limit_ms_, length);
  return false;
}

// For requests whose answers carry no blocks; descriptors that come anyway are closed.
bool IsolatedLoader::Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) {
  std::vector<int> fds;
  const bool ok = Exchange(request, answer, fds);
  CloseAll(fds);
  return ok;
}

// opened decides what a later load of the path gives: with true, a module with the known exports
// whose calls return kFaulted; with false, a failed load.
void IsolatedLoader::SetAside(const std::string& path, uint32_t exports, bool opened) {
  if (!last_call_.Fault()) return;
  aside_[path] = Aside{last_call_.reason, exports, opened};
}

// The pointer is good only until modules_ is changed by Add or SPIFreeLibrary.
IsolatedLoader::Module* IsolatedLoader::Find(uint32_t module) {
  for (auto& m : modules_)
    if (m.id == module) return &m;
  return nullptr;
}

uint32_t IsolatedLoader::Add(const std::string& path, uint32_t exports) {
  modules_.push_back({next_++, path, exports});
  // Id 0 means a failed load, so the counter skips it when it wraps. The id is read back from the
  // list because next_ has already moved on.
  if (next_ == 0) next_ = 1;
  return modules_.back().id;
}

// A path that is already loaded gets its existing id and no count is kept, so one SPIFreeLibrary
// ends it for every holder.
uint32_t IsolatedLoader::SPILoadLibrary(std::u16string_view path) {
  last_call_ = {};
  const std::string native = Admit(path);
  if (native.empty()) return 0;
  for (auto& m : modules_)
    if (m.path == native) return m.id;
  if (auto it = aside_.find(native); it != aside_.end()) {
    // Set aside: never sent to the helper again in this session.
    last_call_ = {CallStatus::kSetAside, u"先の異常のため使いません: " + it->second.reason};
    if (it->second.opened) return Add(native, it->second.exports);
    load_error_ = last_call_.reason;
    return 0;
  }
  wire::Writer w;
  w.U32(wire::kOpen);
  w.Str(native);
  std::vector<uint8_t> answer;
  bool ok = Exchange(w.Data(), answer);
  wire::OpenAnswer opened;
  // An answer that cannot be parsed is handled like a crash: Broken stops the helper, and the path
  // is then set aside.
  if (ok) ok = wire::ReadOpenAnswer(answer.data(), answer.size(), opened) || Broken(u"補助プロセスの応答が不正です");
  if (!ok) {
    SetAside(native, 0, false);
    load_error_ = u"プラグインを読み込めません: " + last_call_.reason;
    return 0;
  }
  // A file the helper could not open is no fault. It is not set aside, so a later load asks the
  // helper again.
  if (opened.opened == 0) {
    load_error_ = u"読み込めません: " + FromUtf8(opened.why);
    return 0;
  }
  return Add(native, opened.exports);
}

int32_t IsolatedLoader::SPIFreeLibrary(uint32_t module) {
  last_call_ = {};
  for (size_t i = 0; i < modules_.size(); ++i) {
    if (modules_[i].id != module) continue;
    // A copy, as the entry is erased before its path and exports are used. The id is therefore
    // gone even when the helper fails while freeing.
    const Module m = modules_[i];
    modules_.erase(modules_.begin() + static_cast<ptrdiff_t>(i));
    // No helper holds it, or it is set aside.
    if (pid_ <= 0 || aside_.count(m.path)) return 1;
    wire::Writer w;
    w.U32(wire::kFree);
    w.Str(m.path);
    std::vector<uint8_t> answer;
    if (Exchange(w.Data(), answer)) return 1;
    SetAside(m.path, m.exports, true);
    return 0;
  }
  return 0;
}

uint32_t IsolatedLoader::GetModuleHandle(std::u16string_view path) {
  char buf[PATH_MAX];
  const std::string native = NativePath(path);
  // The path is resolved before it is compared, so a file that no longer exists gives 0 even while
  // its module is loaded.
  if (native.empty() || realpath(native.c_str(), buf) == nullptr) return 0;
  for (auto& m : modules_)
    if (m.path == buf) return m.id;
  return 0;
}

uintptr_t IsolatedLoader::GetProcAddress(uint32_t module, Entry entry) {
  Module* m = Find(module);
  if (m == nullptr || entry < 0 || entry >= kEntryCount) return 0;
  // Not an address that can be called, only a non-zero mark for an exported entry: with bit 2 of
  // exports set, entry 2 gives 0x1002.
  return (m->exports >> entry) & 1u ? 0x1000u + static_cast<uintptr_t>(entry) : 0;
}

// Returns the plug-in's result, or kNotCalled or kFaulted with the reason in last_call_. maxRaw
// limits the raw blocks accepted, and shared says whether shared ones are accepted at all.
// Received blocks are left in the Answer, in the order the helper noted them.
int32_t IsolatedLoader::CallEntry(uint32_t module, Entry entry, const std::vector<uint8_t>& args,
                                  Answer& a, uint64_t maxRaw, bool shared) {
  last_call_ = {};
  Module* m = Find(module);
  if (m == nullptr || !((m->exports >> entry) & 1u)) {
    last_call_ = {CallStatus::kNotCalled, m ? u"関数がありません" : u"読み込まれていません"};
    return kNotCalled;
  }
  if (auto it = aside_.find(m->path); it != aside_.end()) {
    last_call_ = {CallStatus::kSetAside, u"先の異常のため呼び出しません: " + it->second.reason};
    return kFaulted;
  }
  const std::string path = m->path;
  const uint32_t exports = m->exports;
  wire::Writer w;
  w.U32(wire::kCall);
  w.Str(path);
  w.U32(static_cast<uint32_t>(entry));
  // The arguments are already encoded, in the order in which RunSpiHost's case for the entry reads
  // them.
  w.Data().insert(w.Data().end(), args.begin(), args.end());
  std::vector<uint8_t> answer;
  std::vector<int> fds;
  // Taken before the exchange, so raw blocks that follow the answer get only what is left of the
  // call's limit.
  const int64_t deadline = NowMs() + limit_ms_;
  if (!Exchange(w.Data(), answer, fds)) {
    SetAside(path, exports, true);
    return kFaulted;
  }
  wire::CallAnswer parsed;
  uint64_t length = 0;
  const wire::Verdict verdict = wire::ReadCallAnswer(
      answer.data(), answer.size(), {maxRaw, shared, local::kMaxBlock, fds.size()}, parsed, length);
  bool ok = verdict == wire::Verdict::kOk;
  // The reason reported if the loop fails before a raw receive has set another.
  Got got = verdict == wire::Verdict::kTooLarge ? Got::kTooLarge : Got::kBroken;
  a.result = parsed.result;
  // The blocks follow the answer as raw bytes, each received straight
  // into a block of this process, its size checked above.
  size_t next_fd = 0;
  for (size_t i = 0; ok && i < parsed.blocks.size(); ++i) {
    const wire::BlockNote& note = parsed.blocks[i];
    SpiHandle h = 0;
    if (note.kind == wire::kSharedBlock) {
      // Shared memory: sealed against shrinking, then checked, so the
      // mapping holds every byte it claims.
      h = MapShared(fds[next_fd++], static_cast<size_t>(note.size));
      ok = h != 0;
    } else if (note.kind == wire::kRawBlock) {
      h = local::Alloc(0, static_cast<size_t>(note.size));
      if (h != 0) {
        got = RecvAll(fd_, local::Lock(h), static_cast<size_t>(note.size), deadline, Peer{pid_, pidfd_});
        local::Unlock(h);
      }
      ok = h != 0 && got == Got::kOk;
    }
    // A note without a block still adds a 0, so the positions that Take and CopyOut use stay
    // right.
    a.handles.push_back(h);
  }
  CloseAll(fds);
  if (!ok) {
    a.Release();
    // If one raw block arrived in full and the next could not be mapped, got is still kOk, which
    // Failure would report as a crash.
    if (got == Got::kOk) got = Got::kBroken;
    // Block bytes may be left unread in the socket, so this connection cannot carry another
    // request.
    const int status = Stop();
    last_call_ = Failure(got, status, limit_ms_, length);
    SetAside(path, exports, true);
    return kFaulted;
  }
  // The helper is sound but could not call the plug-in, so the path is not set aside.
  if (parsed.called == wire::kNotCalled) {
    last_call_ = {CallStatus::kNotCalled, u"補助プロセスで読み込めません"};
    return kNotCalled;
  }
  return static_cast<int32_t>(a.result);
}

int32_t IsolatedLoader::GetPluginInfo(uint32_t module, int32_t infono, std::string& text,
                                      int32_t buflen) {
  wire::Writer w;
  w.I64(infono);
  w.I64(buflen);
  Answer a;
  const int32_t r =
      CallEntry(module, kGetPluginInfo, w.Data(), a, static_cast<uint64_t>(std::max(buflen, 0)));
  // The text has buflen bytes whatever came back: for a buflen of 256 and a block of 20 bytes, the
  // last 236 stay spaces.
  text.assign(static_cast<size_t>(std::max(buflen, 0)), ' ');
  a.CopyOut(0, text.data(), text.size());
  return r;
}

int32_t IsolatedLoader::IsSupported(uint32_t module, const std::string& file, const uint8_t* head) {
  wire::Writer w;
  w.Str(file);
  // Tells a null head from a given one. A given head must hold kHeadBytes bytes.
  w.U32(head != nullptr);
  w.Bytes(head, head ? kHeadBytes : 0);
  Answer a;
  return CallEntry(module, kIsSupported, w.Data(), a, 0);
}

int32_t IsolatedLoader::GetPictureInfo(uint32_t module, const Source& src, uint32_t flag,
                                       SpiPictureInfo& info) {
  wire::Writer w;
  PutSource(w, src);
  w.U32(flag);
  Answer a;
  const int32_t r = CallEntry(module, kGetPictureInfo, w.Data(), a, sizeof info);
  // The structure crosses as raw bytes, so both processes must be built with the same layout.
  // Without a block, info keeps what the caller put there.
  a.CopyOut(0, &info, sizeof info);
  return r;
}

// The progress callback does not cross to the helper, which makes the call with a null one.
int32_t IsolatedLoader::GetPicture(uint32_t module, bool preview, const Source& src,
                                   uint32_t flag, SpiHandle& hInfo, SpiHandle& hBits,
                                   SpiProgressCallback) {
  wire::Writer w;
  PutSource(w, src);
  w.U32(flag);
  Answer a;
  const int32_t r =
      CallEntry(module, preview ? kGetPreview : kGetPicture, w.Data(), a, kMaxRawBlock, true);
  // Take hands both blocks to the caller, who then has to free them. When the call failed before
  // two slots existed, the caller's handles are left unchanged.
  if (a.handles.size() == 2) {
    hInfo = a.Take(0);
    hBits = a.Take(1);
  }
  return r;
}

int32_t IsolatedLoader::GetArchiveInfo(uint32_t module, const Source& src, uint32_t flag,
                                       SpiHandle& hInf) {
  wire::Writer w;
  PutSource(w, src);
  w.U32(flag);
  Answer a;
  const int32_t r = CallEntry(module, kGetArchiveInfo, w.Data(), a, kMaxRawBlock, true);
  if (a.handles.size() == 1) hInf = a.Take(0);
  return r;
}

int32_t IsolatedLoader::GetFileInfo(uint32_t module, const Source& src, uint32_t flag,
                                    const std::string& name, SpiFileInfo& info) {
  wire::Writer w;
  PutSource(w, src);
  w.U32(flag);
  w.Str(name);
  Answer a;
  const int32_t r = CallEntry(module, kGetFileInfo, w.Data(), a, sizeof info);
  a.CopyOut(0, &info, sizeof info);
  return r;
}

int32_t IsolatedLoader::GetFile(uint32_t module, const Source& src, uint32_t flag,
                                const std::string& dest, SpiHandle& hOut, SpiProgressCallback) {
  wire::Writer w;
  PutSource(w, src);
  w.U32(flag);
  w.Str(dest);
  Answer a;
  const int32_t r = CallEntry(module, kGetFile, w.Data(), a, kMaxRawBlock, true);
  if (a.handles.size() == 1) hOut = a.Take(0);
  return r;
}

int32_t IsolatedLoader::ConfigurationDlg(uint32_t module, intptr_t parent, int32_t fnc) {
  wire::Writer w;
  w.I64(parent);
  w.I64(fnc);
  Answer a;
  return CallEntry(module, kConfigurationDlg, w.Data(), a, 0);
}

// ---------------------------------------------------------------- helper side

namespace {

// src.data points into bytes, so the two must stay together and bytes must not change while src is
// in use.
struct HostSource {
  Source src;
  std::vector<uint8_t> bytes;
};

bool GetSource(wire::Reader& r, HostSource& s) {
  uint32_t memory = 0;
  const uint8_t* p = nullptr;
  uint64_t n = 0;
  if (!r.U32(memory) || !r.Str(s.src.file) || !r.I64(s.src.offset) || !r.Bytes(p, n)) return false;
  s.src.memory = memory != 0;
  if (s.src.memory) {
    s.bytes.assign(p, p + n);
    // The extra byte is not counted: 10 bytes give a buffer of 11 and a size of 10. It is added
    // before data() is taken, as it may move the buffer.
    s.bytes.push_back(0);  // never read past by a careful plug-in
    s.src.data = s.bytes.data();
    s.src.size = n;
  }
  return true;
}

// Large blocks of the helper live in shared memory whose descriptor goes
// to the program with the answer.
struct SharedBlocks {
  // Maps the start address of each shared block to its descriptor. The lock is needed because a
  // plug-in may allocate from its own threads.
  std::mutex lock;
  std::map<void*, int> fds;
};
SharedBlocks& Shared() {
  // Never destroyed, so blocks freed while the process exits still find the table.
  static SharedBlocks* s = new SharedBlocks;
  return *s;
}
void* SharedAlloc(size_t bytes) {
  // Sealing must be allowed here, since MapShared refuses a descriptor it cannot seal. The new
  // memory reads as zeros, as LargeAllocator requires.
  const int fd = memfd_create("spi-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(Shared().lock);
  Shared().fds[p] = fd;
  return p;
}
void SharedRelease(void* p, size_t bytes) {
  munmap(p, bytes ? bytes : 1);
  std::lock_guard<std::mutex> g(Shared().lock);
  auto it = Shared().fds.find(p);
  if (it == Shared().fds.end()) return;
  close(it->second);
  Shared().fds.erase(it);
}
// Finds a block by its exact start address; -1 means it is not shared memory and has to go as raw
// bytes.
int SharedFd(const void* p) {
  std::lock_guard<std::mutex> g(Shared().lock);
  auto it = Shared().fds.find(const_cast<void*>(p));
  return it == Shared().fds.end() ? -1 : it->second;
}
const local::LargeAllocator kSharedAllocator{SharedAlloc, SharedRelease};

// A block of bytes as a local-memory handle, to be sent raw.
SpiHandle Copy(const void* p, size_t n) {
  // Not zeroed, as it is overwritten at once. From kSharedMin bytes up the copy is itself shared
  // memory. It is returned unlocked, or as 0 on failure.
  const SpiHandle h = local::Alloc(0, n);
  if (h && n) std::memcpy(local::Lock(h), p, n);
  if (h) local::Unlock(h);
  return h;
}

// Notes a block in the answer; its bytes follow the answer.
void PutBlock(wire::Writer& w, std::vector<SpiHandle>& raw, std::vector<SpiHandle>& shared,
              std::vector<int>& fds, SpiHandle h) {
  // A null or unknown handle is still noted, with kind 0 and size 0, so the following blocks keep
  // their places.
  if (h == 0 || local::Flags(h) == local::kInvalidHandle) {
    w.U32(0);
    w.I64(0);
    return;
  }
  // One block handed back twice is sent twice, the second time a copy
  // (shared again when large).
  if (std::find(raw.begin(), raw.end(), h) != raw.end() ||
      std::find(shared.begin(), shared.end(), h) != shared.end()) {
    // RunSpiHost frees each listed handle after sending, so the same handle listed twice would be
    // freed twice.
    const SpiHandle twice = h;
    h = Copy(local::Lock(twice), local::Size(twice));
    local::Unlock(twice);
    if (h == 0) {
      w.U32(0);
      w.I64(0);
      return;
    }
  }
  const int fd = SharedFd(local::Lock(h));
  local::Unlock(h);
  // The descriptor still belongs to the block and is closed when the block is freed, so the block
  // must live until the frame is sent.
  if (fd >= 0 && fds.size() < kMaxFds) {
    w.U32(2);
    w.I64(static_cast<int64_t>(local::Size(h)));
    fds.push_back(fd);
    shared.push_back(h);
    return;
  }
  w.U32(1);
  w.I64(static_cast<int64_t>(local::Size(h)));
  raw.push_back(h);
}

}  // namespace

// Returns 2 on a malformed request, and 0 when the program closes the socket or an answer cannot
// be sent.
int RunSpiHost(int fd) {
  // Set before any plug-in is opened, so that large blocks come from shared memory from the first
  // call on.
  local::SetLargeAllocator(&kSharedAllocator);
  DirectLoader loader;
  std::vector<uint8_t> req;
  std::vector<int> in_fds;
  uint64_t length = 0;
  while (RecvFrame(fd, req, -1, in_fds, Peer{}, wire::kMaxMessage, length) == Got::kOk) {
    // Requests use no descriptors; any that came are closed so they do not pile up.
    CloseAll(in_fds);
    wire::Reader r(req.data(), req.size());
    wire::Writer w;
    std::vector<SpiHandle> raw, shared;
    std::vector<int> fds;
    uint32_t op = 0;
    std::string path;
    if (!r.U32(op) || !r.Str(path)) return 2;
    if (op == wire::kOpen) {
      const uint32_t id = loader.OpenResolved(path);
      uint32_t exports = 0;
      // One bit per entry: exports 0 and 3 give 1 + 8 = 9. IsolatedLoader::GetProcAddress and
      // CallEntry test these bits.
      for (int e = 0; e < kEntryCount; ++e)
        if (id && loader.GetProcAddress(id, static_cast<Entry>(e))) exports |= 1u << e;
      w.I64(id != 0);
      w.U32(exports);
      std::string why = ToUtf8(loader.LastLoadError());
      if (why.size() > wire::kMaxErrorText) {
        // Cut without splitting a character.
        size_t n = wire::kMaxErrorText;
        while (n > 0 && (static_cast<uint8_t>(why[n]) & 0xC0) == 0x80) --n;
        why.resize(n);
      }
      w.Str(why);
    } else if (op == wire::kFree) {
      w.I64(loader.SPIFreeLibrary(loader.OpenResolved(path)));
      w.U32(0);
    } else if (op == wire::kCall) {
      const uint32_t id = loader.OpenResolved(path);
      uint32_t entry = 0;
      if (!r.U32(entry) || entry >= kEntryCount) return 2;
      // The answer: the result, then its blocks.
      auto answer = [&](int64_t value, std::initializer_list<SpiHandle> blocks) {
        w.I64(value);
        w.U32(loader.LastCall().status == CallStatus::kNotCalled ? wire::kNotCalled : wire::kCalled);
        w.U32(static_cast<uint32_t>(blocks.size()));
        for (SpiHandle h : blocks) PutBlock(w, raw, shared, fds, h);
      };
      // The source and the flag that most calls start with.
      HostSource s;
      uint32_t flag = 0;
      auto source = [&] { return GetSource(r, s) && r.U32(flag); };
      int64_t result = -1;
      switch (static_cast<Entry>(entry)) {
        case kGetPluginInfo: {
          int64_t infono = 0, buflen = 0;
          // Checked before the number is narrowed and used as a buffer size.
          if (!r.I64(infono) || !r.I64(buflen) || buflen < 0 || buflen > 65536) return 2;
          std::string text;
          result = loader.GetPluginInfo(id, static_cast<int32_t>(infono), text, static_cast<int32_t>(buflen));
          answer(result, {Copy(text.data(), text.size())});
          break;
        }
        case kIsSupported: {
          std::string file;
          uint32_t has = 0;
          const uint8_t* p = nullptr;
          uint64_t n = 0;
          if (!r.Str(file) || !r.U32(has) || !r.Bytes(p, n)) return 2;
          std::vector<uint8_t> head(p, p + n);
          // Padded with zeros to kHeadBytes, so a plug-in that reads a full head stays within the
          // buffer even when fewer bytes came.
          head.resize(std::max<size_t>(head.size(), kHeadBytes), 0);
          result = loader.IsSupported(id, file, has ? head.data() : nullptr);
          answer(result, {});
          break;
        }
        case kGetPictureInfo: {
          if (!source()) return 2;
          // Zeroed, so fields the plug-in does not fill are sent as 0.
          SpiPictureInfo info{};
          result = loader.GetPictureInfo(id, s.src, flag, info);
          answer(result, {Copy(&info, sizeof info)});
          break;
        }
        case kGetPicture:
        case kGetPreview: {
          if (!source()) return 2;
          // Starting from 0, a failed call still answers with two block notes, both empty.
          SpiHandle a = 0, b = 0;
          result = loader.GetPicture(id, entry == kGetPreview, s.src, flag, a, b, nullptr);
          answer(result, {a, b});
          break;
        }
        case kGetArchiveInfo: {
          if (!source()) return 2;
          SpiHandle h = 0;
          result = loader.GetArchiveInfo(id, s.src, flag, h);
          answer(result, {h});
          break;
        }
        case kGetFileInfo: {
          std::string name;
          if (!source() || !r.Str(name)) return 2;
          SpiFileInfo info{};
          result = loader.GetFileInfo(id, s.src, flag, name, info);
          answer(result, {Copy(&info, sizeof info)});
          break;
        }
        case kGetFile: {
          std::string dest;
          if (!source() || !r.Str(dest)) return 2;
          SpiHandle h = 0;
          result = loader.GetFile(id, s.src, flag, dest, h, nullptr);
          answer(result, {h});
          break;
        }
        case kConfigurationDlg: {
          int64_t parent = 0, fnc = 0;
          if (!r.I64(parent) || !r.I64(fnc)) return 2;
          result = loader.ConfigurationDlg(id, static_cast<intptr_t>(parent), static_cast<int32_t>(fnc));
          answer(result, {});
          break;
        }
        default:
          return 2;
      }
    } else {
      return 2;
    }
    bool sent = SendFrame(fd, w.Data(), fds);
    // Can be freed as soon as the frame is sent: the descriptors in the message keep the memory
    // alive for the program.
    for (SpiHandle h : shared) local::Free(h);
    for (SpiHandle h : raw) {
      // The order of raw matches the order of the notes, which is how CallEntry reads the bytes.
      // After a failed send the remaining blocks are still freed.
      sent = sent && SendAll(fd, local::Lock(h), local::Size(h));
      local::Unlock(h);
      local::Free(h);
    }
    if (!sent) return 0;
  }
  return 0;
}

}  // namespace tw::spi
