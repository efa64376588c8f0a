// A file rebuilt whole: its objects copied into a new file, dataset groups cut to a number of
// steps, then every dataset of the new file read back in full. A continued run writes into such
// a copy, never into a file whose last write may have been cut off (a killed run leaves chunks
// or library records half written, and the free space it recorded may overlap data it wrote).
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "modeldata/voqa_private.h"

namespace tqr {

namespace {

constexpr const char* kStepMembers[] = {"Times", "Values", "Mins", "Maxs", "Active"};
// Elements read at a time when a dataset is read back; the buffer never grows beyond this.
constexpr hsize_t kBlockElements = hsize_t{1} << 22;

hid_t strong_fapl() {
  hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  if (fapl >= 0) H5Pset_fclose_degree(fapl, H5F_CLOSE_STRONG);
  return fapl;
}

herr_t collect_link(hid_t, const char* name, const H5L_info_t*, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(name);
  return 0;
}

// Cuts the step members of the dataset group at `path` to n steps ("NumTimes" too); false when
// one cannot be cut or holds fewer steps.
bool cut_group(hid_t file, const std::string& path, int n) {
  VqHandle group;
  {
    VqErrorSilencer quiet;
    group.reset(H5Gopen2(file, path.c_str(), H5P_DEFAULT));
  }
  if (!group) return false;
  for (const char* name : kStepMembers) {
    if (!vqpMemberExists(group.get(), name)) continue;
    VqHandle dset(H5Dopen2(group.get(), name, H5P_DEFAULT));
    if (!dset) return false;
    VqHandle space(H5Dget_space(dset.get()));
    const int rank = space ? H5Sget_simple_extent_ndims(space.get()) : -1;
    if (rank < 1 || rank > 3) return false;
    hsize_t dims[3] = {0, 0, 0};
    H5Sget_simple_extent_dims(space.get(), dims, nullptr);
    // A member short of the steps kept lost a record that is kept (Activity may be absent).
    if (dims[0] < static_cast<hsize_t>(n) && std::string(name) != "Active") return false;
    if (dims[0] <= static_cast<hsize_t>(n)) continue;
    dims[0] = static_cast<hsize_t>(n);
    if (H5Dset_extent(dset.get(), dims) < 0) return false;
  }
  bool exists = false;
  vqpAttributeExists(group.get(), "NumTimes", exists);
  if (exists) {
    int current = -1;
    vqpReadNumTimes(group.get(), current);
    if (current > n && vqpWriteAttributeInt1(group.get(), "NumTimes", n) < 0) return false;
  }
  return true;
}

// Reads the dataset whole, in blocks of at most kBlockElements elements along its first two
// extents; false when any part cannot be read.
bool read_whole(hid_t dset, std::vector<unsigned char>& buffer) {
  VqHandle space(H5Dget_space(dset));
  if (!space) return false;
  const H5S_class_t cls = H5Sget_simple_extent_type(space.get());
  if (cls == H5S_NULL) return true;
  const int rank = cls == H5S_SCALAR ? 0 : H5Sget_simple_extent_ndims(space.get());
  if (rank < 0 || rank > 8) return false;
  hsize_t dims[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (rank > 0) H5Sget_simple_extent_dims(space.get(), dims, nullptr);
  VqHandle ftype(H5Dget_type(dset));
  if (!ftype) return false;
  const H5T_class_t tcls = H5Tget_class(ftype.get());
  const bool numeric = tcls == H5T_INTEGER || tcls == H5T_FLOAT;
  VqHandle mtype(numeric ? H5Tget_native_type(ftype.get(), H5T_DIR_DEFAULT) : H5Tcopy(ftype.get()));
  if (!mtype) return false;
  const size_t size = H5Tget_size(mtype.get());
  if (size == 0 || size > 4096) return false;
  const bool vlen = tcls == H5T_VLEN || (tcls == H5T_STRING && H5Tis_variable_str(ftype.get()) > 0);
  auto read = [&](hid_t mspace, hid_t fspace, hsize_t count) {
    buffer.resize(static_cast<size_t>(count) * size);
    if (H5Dread(dset, mtype.get(), mspace, fspace, H5P_DEFAULT, buffer.data()) < 0) return false;
    if (vlen) H5Dvlen_reclaim(mtype.get(), mspace, H5P_DEFAULT, buffer.data());
    return true;
  };
  if (rank == 0) {
    VqHandle mspace(H5Screate(H5S_SCALAR));
    return read(mspace.get(), H5S_ALL, 1);
  }
  // Elements in one index of the first extent, and in one index of the second.
  hsize_t inner = 1;
  for (int d = 2; d < rank; ++d) {
    if (dims[d] > 0 && inner > kBlockElements / dims[d]) return false;
    inner *= dims[d];
  }
  if (inner > kBlockElements) return false;
  const hsize_t second = rank >= 2 ? dims[1] : 1;
  const hsize_t row = inner * second;  // may exceed a block: rows are then read in parts
  hsize_t start[8] = {0, 0, 0, 0, 0, 0, 0, 0}, count[8];
  for (int d = 0; d < rank; ++d) count[d] = dims[d];
  if (row <= kBlockElements) {
    const hsize_t rows = std::max<hsize_t>(1, row > 0 ? kBlockElements / row : dims[0]);
    for (hsize_t r = 0; r < dims[0]; r += rows) {
      start[0] = r;
      count[0] = std::min(rows, dims[0] - r);
      if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) return false;
      VqHandle mspace(H5Screate_simple(rank, count, nullptr));
      if (!read(mspace.get(), space.get(), count[0] * row)) return false;
    }
    return true;
  }
  const hsize_t cols = std::max<hsize_t>(1, kBlockElements / inner);
  for (hsize_t r = 0; r < dims[0]; ++r)
    for (hsize_t c = 0; c < second; c += cols) {
      start[0] = r;
      count[0] = 1;
      start[1] = c;
      count[1] = std::min(cols, second - c);
      if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0) return false;
      VqHandle mspace(H5Screate_simple(rank, count, nullptr));
      if (!read(mspace.get(), space.get(), count[1] * inner)) return false;
    }
  return true;
}

// Writes "<what> <path>" as one line to the parent's pipe.
void report(int fd, const char* what, const std::string& path) {
  const std::string line = std::string(what) + " " + path + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t k = ::write(fd, line.data() + done, line.size() - done);
    if (k <= 0) return;
    done += static_cast<size_t>(k);
  }
}

struct VisitState {
  std::vector<unsigned char> buffer;
  std::string bad;
  int fd = -1;
};

herr_t check_object(hid_t root, const char* name, const H5O_info_t* info, void* data) {
  auto* state = static_cast<VisitState*>(data);
  if (info->type != H5O_TYPE_DATASET) return 0;
  report(state->fd, "at", name);
  VqHandle dset(H5Dopen2(root, name, H5P_DEFAULT));
  if (!dset || !read_whole(dset.get(), state->buffer)) {
    state->bad = name;
    return 1;
  }
  return 0;
}

// The rebuild itself; each object is named on `fd` before it is worked on.
VqStatus rebuild_here(const std::string& from, const std::string& to,
                      const std::vector<std::pair<std::string, int>>& keep, std::string& bad, int fd) {
  VqErrorSilencer quiet;
  VqHandle fapl(strong_fapl());
  if (!fapl) return kVqFailure;
  VqHandle src(H5Fopen(from.c_str(), H5F_ACC_RDONLY, fapl.get()));
  if (!src) {
    bad = "/";
    return kVqFailure;
  }
  VqHandle dst(H5Fcreate(to.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, fapl.get()));
  if (!dst) return kVqFailure;
  std::vector<std::string> names;
  if (H5Literate(src.get(), H5_INDEX_NAME, H5_ITER_NATIVE, nullptr, collect_link, &names) < 0) {
    bad = "/";
    return kVqFailure;
  }
  for (const std::string& name : names) {
    report(fd, "at", name);
    if (H5Ocopy(src.get(), name.c_str(), dst.get(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT) < 0) {
      bad = name;
      return kVqFailure;
    }
  }
  src.reset();
  for (const auto& [path, n] : keep) {
    report(fd, "at", path);
    if (n <= 0) {
      if (vqpMemberExists(dst.get(), path) && H5Ldelete(dst.get(), path.c_str(), H5P_DEFAULT) < 0) {
        bad = path;
        return kVqFailure;
      }
    } else if (!cut_group(dst.get(), path, n)) {
      bad = path;
      return kVqFailure;
    }
  }
  VisitState state;
  state.fd = fd;
  if (H5Ovisit2(dst.get(), H5_INDEX_NAME, H5_ITER_NATIVE, check_object, &state, H5O_INFO_BASIC) != 0) {
    bad = state.bad.empty() ? std::string("/") : state.bad;
    return kVqFailure;
  }
  if (H5Fclose(dst.release()) < 0) return kVqFailure;
  return 0;
}

}  // namespace

// The rebuild runs in a child process: the library can fault or corrupt its memory on the data of
// a damaged chunk, and such a file must stop the run with a message, not bring it down. The child
// names each object before it works on it, so a child that dies names what it was reading.
VqStatus vqRebuildFile(const std::string& from, const std::string& to,
                       const std::vector<std::pair<std::string, int>>& keep, std::string& bad) {
  bad.clear();
  VqStatus st = vqpEnsureInitialized();
  if (st < 0) return st;
  int fds[2];
  if (::pipe(fds) != 0) return kVqFailure;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return kVqFailure;
  }
  if (pid == 0) {
    ::close(fds[0]);
    vqRebuildChildPoint();
    std::string where;
    const VqStatus result = rebuild_here(from, to, keep, where, fds[1]);
    if (result < 0) report(fds[1], "bad", where);
    ::close(fds[1]);
    ::_exit(result < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  // The child's report is read as it comes, and the child watched meanwhile: one that is stopped
  // (SIGSTOP, SIGTSTP) or shows no progress (no report, no growth of the copy) for the quiet
  // limit is ended, and the copy counts as stopped from outside, naming why.
  std::string log;
  char chunk[4096];
  const double quiet = vqRebuildQuietLimit();
  auto last_sign = std::chrono::steady_clock::now();
  std::uintmax_t copied = 0;
  int wstatus = 0;
  bool reaped = false, open = true;
  std::string why;
  while (open || !reaped) {
    if (!reaped) {
      const pid_t w = ::waitpid(pid, &wstatus, WNOHANG | WUNTRACED);
      if (w == pid && WIFSTOPPED(wstatus)) {
        const int sig = WSTOPSIG(wstatus);
        why = "it was stopped by " +
              (sig == SIGSTOP ? std::string("SIGSTOP") : sig == SIGTSTP ? std::string("SIGTSTP") : "signal " + std::to_string(sig)) +
              " and was ended (a stopped copy never finishes)";
      } else if (w == pid) {
        reaped = true;
      }
    }
    if (why.empty()) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(to, ec);
      if (!ec && size != copied) {
        copied = size;
        last_sign = std::chrono::steady_clock::now();
      }
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - last_sign).count() > quiet) {
        char b[64];
        std::snprintf(b, sizeof b, "it showed no progress for %.0f s and was ended as hung", quiet);
        why = b;
      }
    }
    if (!why.empty()) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      ::close(fds[0]);
      bad = why;
      return kVqStopped;
    }
    if (!open) {
      ::usleep(20000);
      continue;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 200);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t k = ::read(fds[0], chunk, sizeof chunk);
    if (k > 0) {
      log.append(chunk, static_cast<size_t>(k));
      last_sign = std::chrono::steady_clock::now();
    } else if (k == 0 || errno != EINTR) {
      open = false;
    }
  }
  ::close(fds[0]);
  while (!reaped && ::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return 0;
  // Signals sent from outside stop the copy; the ones a fault raises (segmentation, bus, abort,
  // arithmetic) come from the data being read.
  if (WIFSIGNALED(wstatus)) {
    const int sig = WTERMSIG(wstatus);
    if (sig == SIGKILL || sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGQUIT) {
      const char* name = sig == SIGKILL ? "SIGKILL" : sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT"
                         : sig == SIGHUP ? "SIGHUP" : "SIGQUIT";
      bad = std::string("it was ended by ") + name + " (the out-of-memory killer or a user)";
      return kVqStopped;
    }
  }
  // The last line names the object: "bad" after a refusal, "at" when the child died on it.
  std::string last;
  for (size_t a = 0; a < log.size();) {
    size_t e = log.find('\n', a);
    if (e == std::string::npos) e = log.size();
    if (e > a) last = log.substr(a, e - a);
    a = e + 1;
  }
  const size_t sp = last.find(' ');
  bad = sp == std::string::npos ? std::string("/") : last.substr(sp + 1);
  if (bad.empty()) bad = "/";
  return kVqFailure;
}

}  // namespace tqr
