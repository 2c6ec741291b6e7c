// The DOS file calls over host file descriptors: a handle table numbered as
// DOS numbered it, one errno rule, the critical-error path and the checks
// for injected faults.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/dos_internal.h"
#include "platform/vectors.h"

namespace {

// DOS gives the program handles from 5 on, after its five standard ones.
constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 250;
constexpr int kDefaultHandleLimit = 15;
constexpr int kCriticalErrorInterrupt = 0x24;
constexpr int kAttributeReadOnly = 0x01;
constexpr int kAttributeVolumeOrDirectory = 0x18;

struct DosHandle {
  int fd = -1;
  int mode = kDosReadWrite;
  std::string dosPath;  // as the program named it, for fault matching
};

struct DosState {
  DosHandle handles[kMaxHandles];
  int limit = kDefaultHandleLimit;
};

DosState state;

DosHandle *handleEntry(int handle) {
  int slot = handle - kFirstHandle;
  if (slot < 0 || slot >= kMaxHandles || state.handles[slot].fd < 0) {
    return nullptr;
  }
  return &state.handles[slot];
}

int openCount() {
  int count = 0;
  for (const DosHandle &entry : state.handles) {
    count += entry.fd >= 0 ? 1 : 0;
  }
  return count;
}

// The lowest free handle, as DOS hands them out; -1 when FILES= is used up.
int freeSlot() {
  if (openCount() >= state.limit) {
    return -1;
  }
  for (int slot = 0; slot < kMaxHandles; ++slot) {
    if (state.handles[slot].fd < 0) {
      return slot;
    }
  }
  return -1;
}

int installHandle(int slot, int fd, int mode, const char *dosPath) {
  state.handles[slot].fd = fd;
  state.handles[slot].mode = mode;
  state.handles[slot].dosPath = dosPath;
  return kFirstHandle + slot;
}

bool isCritical(int fault) { return fault == kFaultWriteProtect || fault == kFaultNotReady; }

// The program's handler answers ignore; the call then goes on as DOS let it.
void raiseCriticalError(int fault) {
  raiseInterrupt(kCriticalErrorInterrupt,
                 fault == kFaultWriteProtect ? kCriticalWriteProtect : kCriticalNotReady);
}

// For calls on a handle: 0 when no fault fired, else the fault.
int handleFault(int operation, const DosHandle &entry) {
  int fault = 0;
  if (!dosFaultFires(operation, entry.dosPath.c_str(), &fault)) {
    return 0;
  }
  if (isCritical(fault)) {
    raiseCriticalError(fault);
  }
  return fault;
}

// A write is copied into the file a page at a time, and SIGKILL is noticed
// between pages: the pages before the kill are in the file, the rest not.
[[noreturn]] void dieInsideWrite(int fd, const void *buffer, uint16_t count) {
  constexpr off_t kPage = 4096;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  const off_t beforeBoundary = kPage - (offset < 0 ? 0 : offset % kPage);
  if (offset >= 0 && count > beforeBoundary) {
    ssize_t ignored = write(fd, buffer, static_cast<size_t>(beforeBoundary));
    (void)ignored;
  }
  raise(SIGKILL);
  _exit(137);
}

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A FIFO or a socket under a file's name would hold the program in a read
// or a write that no one answers: DOS knew neither, and refuses them as it
// refused a directory opened as a file.
bool waitsForAPeer(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// What every call that makes a handle from a path does first: an injected
// fault, a free handle (else error 4), then the host path.
int prepareHandleCall(int operation, const char *path, int *slot, DosMappedPath *mapped) {
  int result = 0;
  if (dosPathCallFails(operation, path, &result)) {
    return result;
  }
  *slot = freeSlot();
  if (*slot < 0) {
    return kDosTooManyOpenFiles;
  }
  return dosMapPath(path, false, mapped);
}

int createFile(const char *path, int attribute, int *handle, bool mustBeNew) {
  if ((attribute & kAttributeVolumeOrDirectory) != 0) {
    return kDosAccessDenied;
  }
  int slot = -1;
  DosMappedPath mapped;
  if (int error = prepareHandleCall(kDosOpCreate, path, &slot, &mapped); error != kDosOk) {
    return error;
  }
  const char *host = mapped.host.c_str();
  const bool ownerOnly = (attribute & kDosOwnerOnlyAttribute) != 0;
  mode_t permissions = (attribute & kAttributeReadOnly) != 0 ? 0444 : 0666;
  if (ownerOnly) {
    permissions &= 0600;
  }
  // A new file is only ever made with O_EXCL and O_NOFOLLOW, so nothing is
  // created at the far end of a symbolic link.  An existing file (or a link to
  // one) is truncated as DOS did.
  int fd = mustBeNew ? open(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions) : -1;
  for (int attempt = 0; !mustBeNew && fd < 0 && attempt < 2; ++attempt) {
    fd = open(host, O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
      break;
    }
    fd = open(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0 && errno == EEXIST) {
      struct stat st;
      if (lstat(host, &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = EACCES;  // a link to nothing: there is no file to truncate
        break;
      }
      // Otherwise the file appeared meanwhile: truncate it after all.
    }
  }
  if (fd < 0) {
    return dosErrorFromErrno(errno, mapped.host);
  }
  if (waitsForAPeer(fd)) {
    close(fd);
    return kDosAccessDenied;
  }
  // The umask may have taken the owner's bits too, and a file that was
  // truncated keeps its old mode: both are set outright.
  if (ownerOnly && fchmod(fd, permissions) != 0) {
    const int error = errno;
    close(fd);
    return dosErrorFromErrno(error, mapped.host);
  }
  *handle = installHandle(slot, fd, kDosReadWrite, path);
  return kDosOk;
}

}  // namespace

// After an ignored critical error DOS failed the calls that name a path with
// 83.  A short-write or kill fault means nothing to them.
bool dosPathCallFails(int operation, const char *dosPath, int *result) {
  int fault = 0;
  if (!dosFaultFires(operation, dosPath, &fault) || fault == kFaultShortWrite || fault == kFaultKilled) {
    return false;
  }
  if (isCritical(fault)) {
    raiseCriticalError(fault);
    *result = kDosFailOnInt24;
  } else {
    *result = fault;
  }
  return true;
}

int dosCreate(const char *path, int attribute, int *handle) { return createFile(path, attribute, handle, false); }

int dosCreateNew(const char *path, int attribute, int *handle) { return createFile(path, attribute, handle, true); }

int dosOpen(const char *path, int mode, int *handle) {
  // Bits 4-7 (sharing and inheritance) mean nothing on the host.
  int access = mode & 0x07;
  if (access > kDosReadWrite) {
    return kDosInvalidAccessCode;
  }
  int slot = -1;
  DosMappedPath mapped;
  if (int error = prepareHandleCall(kDosOpOpen, path, &slot, &mapped); error != kDosOk) {
    return error;
  }
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  // Opens follow symbolic links: DOS had none, and a data set kept elsewhere
  // through a link is a fair thing to have.  O_NONBLOCK keeps the open of a
  // FIFO from waiting for a writer; it is taken off again below.
  int fd = open(mapped.host.c_str(), kFlags[access] | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return dosErrorFromErrno(errno, mapped.host);
  }
  struct stat st;
  if ((fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) || waitsForAPeer(fd)) {
    close(fd);
    return kDosAccessDenied;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    return dosErrorFromErrno(error, mapped.host);
  }
  *handle = installHandle(slot, fd, access, path);
  return kDosOk;
}

int dosClose(int handle) {
  DosHandle *entry = handleEntry(handle);
  if (entry == nullptr) {
    return kDosInvalidHandle;
  }
  int fault = handleFault(kDosOpClose, *entry);
  // DOS freed the handle whatever the close reported.
  int result = close(entry->fd) == 0 ? kDosOk : dosErrorFromErrno(errno, "");
  *entry = DosHandle{};
  if (fault > 0) {
    return fault;
  }
  return result;
}

int dosRead(int handle, void *buffer, uint16_t count, uint16_t *got) {
  uint16_t unused = 0;
  if (got == nullptr) {
    got = &unused;
  }
  *got = 0;
  DosHandle *entry = handleEntry(handle);
  if (entry == nullptr) {
    return kDosInvalidHandle;
  }
  int fault = handleFault(kDosOpRead, *entry);
  if (isCritical(fault)) {
    return kDosOk;  // after ignore: success, nothing read
  }
  if (fault > 0) {
    return fault;
  }
  if (entry->mode == kDosWrite) {
    return kDosAccessDenied;
  }
  auto *bytes = static_cast<char *>(buffer);
  uint16_t total = 0;
  while (total < count) {
    ssize_t n = read(entry->fd, bytes + total, count - total);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *got = total;
      return dosErrorFromErrno(errno, "");
    }
    if (n == 0) {
      break;
    }
    total = static_cast<uint16_t>(total + n);
  }
  *got = total;
  return kDosOk;
}

int dosWrite(int handle, const void *buffer, uint16_t count, uint16_t *written) {
  uint16_t unused = 0;
  if (written == nullptr) {
    written = &unused;
  }
  *written = 0;
  DosHandle *entry = handleEntry(handle);
  if (entry == nullptr) {
    return kDosInvalidHandle;
  }
  int fault = handleFault(kDosOpWrite, *entry);
  if (isCritical(fault)) {
    *written = count;  // after ignore DOS said all was written; nothing was
    return kDosOk;
  }
  if (fault == kFaultKilled) {
    dieInsideWrite(entry->fd, buffer, count);
  }
  if (fault == kFaultShortWrite) {
    count = static_cast<uint16_t>(count / 2);
  } else if (fault > 0) {
    return fault;
  }
  if (entry->mode == kDosRead) {
    return kDosAccessDenied;
  }
  // DOS cut the file at the current position on a write of 0 bytes.  Nothing
  // here relies on that and it loses data on a stray call, so it is not kept.
  const auto *bytes = static_cast<const char *>(buffer);
  uint16_t total = 0;
  while (total < count) {
    ssize_t n = write(entry->fd, bytes + total, count - total);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && diskFull(errno)) {
      break;  // a full disk is a short write, as on DOS
    }
    if (n < 0) {
      *written = total;
      return dosErrorFromErrno(errno, "");
    }
    total = static_cast<uint16_t>(total + n);
  }
  *written = total;
  return kDosOk;
}

int dosSeek(int handle, int32_t offset, int origin, uint32_t *position) {
  DosHandle *entry = handleEntry(handle);
  if (entry == nullptr) {
    return kDosInvalidHandle;
  }
  if (origin < kDosSeekSet || origin > kDosSeekEnd) {
    return kDosInvalidFunction;
  }
  // A seek after an ignored critical error still moves the pointer: it never
  // touched the disk.
  int fault = handleFault(kDosOpSeek, *entry);
  if (fault > 0) {
    return fault;
  }
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // From the start DOS took CX:DX as unsigned; from elsewhere as signed.
  off_t target = origin == kDosSeekSet ? static_cast<off_t>(static_cast<uint32_t>(offset)) : offset;
  off_t reached = lseek(entry->fd, target, kWhence[origin]);
  if (reached < 0) {
    return dosErrorFromErrno(errno, "");
  }
  if (position != nullptr) {
    *position = static_cast<uint32_t>(reached);
  }
  return kDosOk;
}

int dosDelete(const char *path) {
  int result = 0;
  if (dosPathCallFails(kDosOpDelete, path, &result)) {
    return result;
  }
  DosMappedPath mapped;
  int error = dosMapPath(path, false, &mapped);
  if (error != kDosOk) {
    return error;
  }
  if (unlink(mapped.host.c_str()) != 0) {
    return dosErrorFromErrno(errno, mapped.host);
  }
  return kDosOk;
}

int dosMakeOwnerOnly(const char *path) {
  DosMappedPath mapped;
  int error = dosMapPath(path, false, &mapped);
  if (error != kDosOk) {
    return error;
  }
  // Through the file itself, never a symbolic link's target.
  const int fd = open(mapped.host.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return dosErrorFromErrno(errno, mapped.host);
  }
  struct stat st {};
  int result = kDosOk;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = kDosAccessDenied;
  } else if ((st.st_mode & 077) != 0 && fchmod(fd, st.st_mode & 0700) != 0) {
    result = dosErrorFromErrno(errno, mapped.host);
  }
  close(fd);
  return result;
}

int dosExchange(const char *a, const char *b) {
  int result = 0;
  if (dosPathCallFails(kDosOpRename, a, &result)) {
    return result;
  }
  DosMappedPath first;
  DosMappedPath second;
  int error = dosMapPath(a, false, &first);
  if (error == kDosOk) {
    error = dosMapPath(b, false, &second);
  }
  if (error != kDosOk) {
    return error;
  }
  if (renameat2(AT_FDCWD, first.host.c_str(), AT_FDCWD, second.host.c_str(), RENAME_EXCHANGE) != 0) {
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? kDosInvalidFunction
                                                                   : dosErrorFromErrno(errno, second.host);
  }
  for (DosHandle &handle : state.handles) {
    if (handle.fd >= 0 && handle.dosPath == a) {
      handle.dosPath = b;
    } else if (handle.fd >= 0 && handle.dosPath == b) {
      handle.dosPath = a;
    }
  }
  return kDosOk;
}

int dosRename(const char *from, const char *to) {
  // A rename counts for the faults under its source name only, so that one
  // call is one call.
  int result = 0;
  if (dosPathCallFails(kDosOpRename, from, &result)) {
    return result;
  }
  DosMappedPath source;
  DosMappedPath target;
  int error = dosMapPath(from, false, &source);
  if (error == kDosOk) {
    error = dosMapPath(to, false, &target);
  }
  if (error != kDosOk) {
    return error;
  }
  // rename(2) swaps the target in one step, so a reader never finds it
  // missing (DOS refused an existing target; callers here want it replaced).
  if (rename(source.host.c_str(), target.host.c_str()) != 0) {
    int failure = errno;
    struct stat st;
    if (failure == ENOENT && lstat(source.host.c_str(), &st) != 0) {
      return dosErrorFromErrno(failure, source.host);
    }
    return dosErrorFromErrno(failure, target.host);
  }
  return kDosOk;
}

int dosCommit(int handle) {
  DosHandle *entry = handleEntry(handle);
  if (entry == nullptr) {
    return kDosInvalidHandle;
  }
  int fault = handleFault(kDosOpCommit, *entry);
  if (isCritical(fault)) {
    return kDosOk;
  }
  if (fault > 0) {
    return fault;
  }
  // Devices and pipes cannot be synced and need not be.
  if (fsync(entry->fd) != 0 && errno != EINVAL && errno != EROFS) {
    return dosErrorFromErrno(errno, "");
  }
  return kDosOk;
}

void dosSetHandleLimit(int handles) {
  state.limit = handles < 0 ? 0 : (handles > kMaxHandles ? kMaxHandles : handles);
}

int dosOpenHandleCount() { return openCount(); }

void dosCloseAll() {
  for (DosHandle &entry : state.handles) {
    if (entry.fd >= 0) {
      fsync(entry.fd);
      close(entry.fd);
      entry = DosHandle{};
    }
  }
}

void resetDos() {
  // A test starts clean: no handles left over, whatever the last one did.
  for (DosHandle &entry : state.handles) {
    if (entry.fd >= 0) {
      close(entry.fd);
    }
  }
  state = DosState{};
  resetDosPaths();
  resetDosFaults();
  resetDosFind();
}
