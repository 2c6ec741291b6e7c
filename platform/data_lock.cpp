#include "platform/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DataLocks {
  std::string directory;
  int runFd = -1;
  int writeFd = -1;
  int writeDepth = 0;
  int sharedFd = -1;
};
DataLocks locks;

// A writer makes the file; a reader only opens it (and may lock a file it
// cannot write).
int openLockFile(const std::string &directory, const char *name, bool create) {
  const std::string path = directory + "/" + name;
  if (create) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  }
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

int lockRetrying(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// A lock taken on a file that its holder removed in the meantime locks
// nothing: the name must still lead to the file locked.
bool stillNamed(int fd, const std::string &directory, const char *name) {
  struct stat opened {};
  struct stat named {};
  const std::string path = directory + "/" + name;
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

void releaseAtExit() { dataLockReleaseRun(); }

int readHolder(int fd) {
  char text[32] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::atoi(text) : 0;
}

void writeHolder(int fd) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0 && pwrite(fd, text, static_cast<size_t>(length), 0) == length) {
    return;
  }
  // The process id is a courtesy for the message of whoever finds the lock held.
}

}  // namespace

int dataLockTakeRun(const char *hostDirectory, int *holder) {
  *holder = 0;
  dataLockReleaseRun();
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = openLockFile(hostDirectory, kRunLockName, true);
    if (fd < 0) {
      return -1;
    }
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        *holder = readHolder(fd);
        close(fd);
        return 1;
      }
      close(fd);
      errno = error;
      return -1;
    }
    if (!stillNamed(fd, hostDirectory, kRunLockName)) {
      close(fd);  // the holder ended and removed it just now: a new one
      continue;
    }
    writeHolder(fd);
    locks.runFd = fd;
    locks.directory = hostDirectory;
    // Made now, so that a reader finds it before the first write.
    locks.writeFd = openLockFile(locks.directory, kWriteLockName, true);
    static bool registered = false;
    if (!registered) {
      registered = std::atexit(releaseAtExit) == 0;
    }
    return 0;
  }
  errno = EAGAIN;
  return -1;
}

// The holder removes both files as it gives the lock back (the write
// lock's first, while it still holds the run lock), so a data directory
// keeps no trace of a program that ended; one that was killed leaves them,
// unlocked and harmless.
void dataLockReleaseRun() {
  while (locks.writeDepth > 0) {
    dataLockEndWrite();
  }
  if (locks.runFd >= 0) {
    unlink((locks.directory + "/" + kWriteLockName).c_str());
    unlink((locks.directory + "/" + kRunLockName).c_str());
    close(locks.runFd);  // closing gives the lock back
    locks.runFd = -1;
  }
  if (locks.writeFd >= 0) {
    close(locks.writeFd);
    locks.writeFd = -1;
  }
  locks.directory.clear();
}

const char *dataLockDirectory() { return locks.directory.c_str(); }

void dataLockBeginWrite() {
  if (locks.runFd < 0) {
    return;
  }
  if (locks.writeDepth++ > 0) {
    return;
  }
  if (locks.writeFd >= 0) {
    lockRetrying(locks.writeFd, LOCK_EX);
  }
}

void dataLockEndWrite() {
  if (locks.writeDepth == 0) {
    return;
  }
  if (--locks.writeDepth == 0 && locks.writeFd >= 0) {
    lockRetrying(locks.writeFd, LOCK_UN);
  }
}

int dataLockTakeShared(const char *hostDirectory) {
  dataLockReleaseShared();
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = openLockFile(hostDirectory, kWriteLockName, false);
    if (fd < 0) {
      return -1;  // no writer has made it: none is at work
    }
    if (lockRetrying(fd, LOCK_SH) != 0) {
      close(fd);
      return -1;
    }
    if (stillNamed(fd, hostDirectory, kWriteLockName)) {
      locks.sharedFd = fd;
      return 0;
    }
    close(fd);  // its writer ended while we waited: look again
  }
  return -1;
}

void dataLockReleaseShared() {
  if (locks.sharedFd >= 0) {
    close(locks.sharedFd);
    locks.sharedFd = -1;
  }
}
