// Files that are either wholly old or wholly new after a crash: written to a
// temporary file in the same directory, flushed, renamed over the target,
// and the directory flushed so the rename itself survives.
#pragma once
#include <string>

namespace pqdsync {

// The temporary file beside `path`: a dot name, which vdirsyncer, khard and
// khal pass over, so one left by a crash is never taken for an item.
std::string temporaryPathFor(const std::string &path);
bool isTemporaryName(const std::string &fileName);

bool writeFileAtomically(const std::string &path, const std::string &bytes, std::string *problem);
// The same in steps, for many files at once (a first sync writes thousands):
// each written without a flush, then one flush of the whole file system,
// the renames, and one flush of the directory.
bool writeFileUnflushed(const std::string &path, const std::string &bytes, std::string *problem);
bool flushFileSystemOf(const std::string &directory, std::string *problem);
bool renameFile(const std::string &from, const std::string &to, std::string *problem);
bool flushDirectory(const std::string &directory, std::string *problem);
// Removes a file and flushes its directory; a file already gone is success.
bool removeFileDurably(const std::string &path, std::string *problem);
// Reads a whole file; false with `problem` set when it cannot be read.
bool readWholeFile(const std::string &path, std::string *bytes, std::string *problem);
// What changes whenever the file is replaced or rewritten: modification time
// in nanoseconds, size and inode.  Empty when the file cannot be examined.
std::string fileEtag(const std::string &path);

}  // namespace pqdsync
