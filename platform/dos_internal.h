// Shared by the pieces of the DOS file layer (platform/dos*.cpp) and by
// nothing else: path mapping, the errno rule, fault matching and the resets.
#pragma once
#include <string>

struct DosMappedPath {
  std::string host;       // host path of the whole DOS path
  std::string directory;  // host path of the directory that holds the last part
  std::string name;       // the last part: the host name found, or as given
};

// Maps a DOS path onto the host, finding every existing part whatever its
// case.  With `pattern` the last part is a search pattern: it is not looked up
// and may hold wildcards.  0 or a DOS error (3 for a missing directory, an
// unmapped drive or ".." above the root).
int dosMapPath(const char *dosPath, bool pattern, DosMappedPath *out);

// The one rule from errno to a DOS error code (writes treat a full disk
// themselves).  `hostPath` tells a missing file (2) from a missing
// directory (3).
int dosErrorFromErrno(int error, const std::string &hostPath);

// True when an injected fault fires for this call; `error` is then a DOS
// error code or one of the kFault values.
bool dosFaultFires(int operation, const char *dosPath, int *error);
// For a call that names a path: true when a fault makes it fail, with the
// DOS error in `result` (83 after a critical error, its handler called).
bool dosPathCallFails(int operation, const char *dosPath, int *result);

// ASCII case folding as DOS did it (code-page letters stay as they are).
char dosUpper(char c);

void resetDosPaths();
void resetDosFaults();
void resetDosFind();
