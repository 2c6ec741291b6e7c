/*
 * Wraps the POSIX file calls so that a failure comes back as false with a message, except that
 * fileEtag returns an empty string. A file can be replaced durably in one call, or written
 * unflushed, in which case the caller flushes the file system once for many files and does the
 * renames itself.
 */
#include "sync/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pqdsync {
namespace {

// Reads errno, so it must be called before any close or unlink, which could overwrite it.
std::string errorText(const std::string &what, const std::string &path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string directoryOf(const std::string &path) {
  // A bare file name has no parent path and lies in the current folder.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

namespace {

// fsync or syncfs on a folder; `failure` says what could not be done.
bool flushThrough(const std::string &directory, int (*flush)(int), const char *failure, std::string *problem) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *problem = errorText("cannot open the folder", directory);
    return false;
  }
  bool ok = flush(fd) == 0;
  if (!ok) {
    *problem = errorText(failure, directory);
  }
  ::close(fd);
  return ok;
}

}  // namespace

// Renaming or deleting a file changes its folder's entries, which a flush of the file itself need
// not cover.
bool flushDirectory(const std::string &directory, std::string *problem) {
  return flushThrough(directory, ::fsync, "cannot flush the folder", problem);
}

namespace {

// write may take fewer bytes than asked, so the loop goes on from what was taken; a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

constexpr const char *kTemporarySuffix = ".pqdsync-tmp";

// The temporary file shares the target's folder because rename cannot cross file systems. For
// "a/b.ics" it is "a/.b.ics.pqdsync-tmp".
std::string temporaryPathFor(const std::string &path) {
  std::filesystem::path target(path);
  return (target.parent_path() / ("." + target.filename().string() + kTemporarySuffix)).string();
}

bool isTemporaryName(const std::string &fileName) {
  std::string suffix = kTemporarySuffix;
  // At least one character must stand between the leading dot and the suffix, so the bare suffix
  // is not taken for a temporary name.
  return fileName.size() > suffix.size() + 1 && fileName[0] == '.' &&
         fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeFileAtomically(const std::string &path, const std::string &bytes, std::string *problem) {
  std::string temporary = temporaryPathFor(path);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *problem = errorText("cannot create", temporary);
    return false;
  }
  // The contents must reach the disk before the rename; otherwise a crash could leave the final
  // name on an incomplete file.
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
    *problem = errorText("cannot write", temporary);
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *problem = errorText("cannot replace", path);
    ::unlink(temporary.c_str());
    return false;
  }
  // A false from here comes after the rename: the new contents are already in place, only their
  // durability is not confirmed.
  return flushDirectory(directoryOf(path), problem);
}

// Writes straight to the path: an existing file is truncated at once, and removed if the write
// fails.
bool writeFileUnflushed(const std::string &path, const std::string &bytes, std::string *problem) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *problem = errorText("cannot create", path);
    return false;
  }
  bool ok = writeAll(fd, bytes);
  if (!ok) {
    *problem = errorText("cannot write", path);
  }
  // close can report a delayed write error. An earlier failure keeps its own message.
  if (::close(fd) != 0 && ok) {
    *problem = errorText("cannot write", path);
    ok = false;
  }
  if (!ok) {
    ::unlink(path.c_str());
  }
  return ok;
}

// syncfs covers the whole file system that holds the folder, so one call serves any number of
// files written there.
bool flushFileSystemOf(const std::string &directory, std::string *problem) {
  return flushThrough(directory, ::syncfs, "cannot flush the files of", problem);
}

// The new name is not durable until the folder is flushed.
bool renameFile(const std::string &from, const std::string &to, std::string *problem) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    *problem = errorText("cannot replace", to);
    return false;
  }
  return true;
}

bool removeFileDurably(const std::string &path, std::string *problem) {
  // A file already gone counts as deleted, and the folder is still flushed, so repeating an
  // interrupted removal completes it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *problem = errorText("cannot delete", path);
    return false;
  }
  return flushDirectory(directoryOf(path), problem);
}

bool readWholeFile(const std::string &path, std::string *bytes, std::string *problem) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = errorText("cannot open", path);
    return false;
  }
  // Cleared only once the file is open; a later read error leaves the part read so far.
  bytes->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      *problem = errorText("cannot read", path);
      ::close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Joins modification time in nanoseconds, size and inode: 2 s and 5 ns, 120 bytes, inode 77 give
// "2000000005:120:77". The inode can reveal a replacement that kept time and size.
std::string fileEtag(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return {};
  }
  long long nanoseconds = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(nanoseconds) + ":" + std::to_string(static_cast<long long>(st.st_size)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

}  // namespace pqdsync
