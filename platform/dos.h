// DOS file services (interrupt 21h) over the host's files: every call returns
// 0 or a DOS error code, as the program was written against.  DOS paths
// (drive letter, backslashes, 8.3 names) are mapped onto host directories;
// the current drive's root and current directory is the data directory.
#pragma once
#include <cstdint>

// DOS error codes, one table for the whole program.
enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosInvalidAccessCode = 12,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosWriteProtect = 19,
  kDosNotReady = 21,
  kDosGeneralFailure = 31,
  kDosFileExists = 80,
  kDosFailOnInt24 = 83,
};

enum DosOpenMode : int { kDosRead = 0, kDosWrite = 1, kDosReadWrite = 2 };
enum DosSeekOrigin : int { kDosSeekSet = 0, kDosSeekCur = 1, kDosSeekEnd = 2 };
constexpr int kDosNormalAttribute = 0;
// Not a DOS attribute but ours: the host file is made readable and writable
// by its owner only (0600), whatever the umask.  The settings file and the
// secret area's files are created with it.
constexpr int kDosOwnerOnlyAttribute = 0x100;

int dosCreate(const char *path, int attribute, int *handle);     // 3Ch: create or truncate
int dosCreateNew(const char *path, int attribute, int *handle);  // 5Bh: fails with 80 when it exists;
                                                                 // never through a symbolic link
int dosOpen(const char *path, int mode, int *handle);            // 3Dh
int dosClose(int handle);                                        // 3Eh
int dosRead(int handle, void *buffer, uint16_t count, uint16_t *got);          // 3Fh
int dosWrite(int handle, const void *buffer, uint16_t count, uint16_t *written);  // 40h; full disk = short write
int dosSeek(int handle, int32_t offset, int origin, uint32_t *position);       // 42h
int dosDelete(const char *path);                                 // 41h
int dosRename(const char *from, const char *to);                 // 56h; replaces an existing target
// Not DOS: the two files' names swapped in one step (Linux's exchanging
// rename); open handles go with their files.  kDosInvalidFunction where the
// file system cannot.
int dosExchange(const char *a, const char *b);
int dosCommit(int handle);                                       // 68h: flush to the disk (fsync)
// Not a DOS call but ours: an existing file loses every permission of its
// group and others (the owner's stay), as kDosOwnerOnlyAttribute gives a new
// one.  0, or a DOS error; a symbolic link is refused, not followed.
int dosMakeOwnerOnly(const char *path);

struct DosFindData {
  char name[13];     // 8.3 name as DOS shows it (upper case)
  uint32_t size;
  int attribute;     // 10h for a directory
  int searchState;   // internal
};
int dosFindFirst(const char *pattern, int attribute, DosFindData *found);  // 4Eh
int dosFindNext(DosFindData *found);                                       // 4Fh

// The critical-error path (interrupt 24h).  Write-protected disks and drives
// that are not ready call the installed handler with the DOS critical-error
// code (0 write-protected, 2 not ready) before the call returns; the program's
// handler answers ignore.  After ignore, reads and writes report success and
// opens, creates and deletes fail with 83.
constexpr int kCriticalWriteProtect = 0;
constexpr int kCriticalNotReady = 2;
using CriticalErrorHandler = void (*)(int criticalCode);

// Host mapping.
void dosSetDataDirectory(const char *hostDirectory);  // root and current directory of the current drive
const char *dosDataDirectory();
void dosMapDrive(char letter, const char *hostDirectory);  // other drives; unmapped ones do not exist
char dosCurrentDrive();                                     // 'C' unless mapped otherwise
// Host path of a DOS path, found case-insensitively when it exists.  0 or a DOS error.
int dosHostPath(const char *dosPath, char *hostPath, int size);
void dosSetHandleLimit(int handles);  // FILES=: how many files may be open at once (default 15)
int dosOpenHandleCount();
void dosCloseAll();                   // flushes and closes every handle (end of the program)

// Fault injection, for tests and the headless host.  A fault fires on the
// n-th call (1-based, counted from when it was added) of `operation` whose
// DOS path or handle's file name matches `fileName` (case-insensitive, "*"
// any, a trailing "*" as a prefix), then, when persistent, on every later
// matching call.
enum DosOperation : int {
  kDosOpCreate, kDosOpOpen, kDosOpClose, kDosOpRead, kDosOpWrite, kDosOpSeek,
  kDosOpDelete, kDosOpRename, kDosOpFind, kDosOpCommit, kDosOpAny
};
// Besides plain DOS error codes a fault may be one of these:
constexpr int kFaultShortWrite = -1;     // a write stores half the bytes and reports success
constexpr int kFaultWriteProtect = -2;   // critical error 0, then as after ignore
constexpr int kFaultNotReady = -3;       // critical error 2, then as after ignore
// The process is killed inside the write, as Linux stops a write at a page
// boundary when SIGKILL comes: the bytes before the first 4 KiB boundary of
// the file inside the write reach it (none when there is none), then the
// process dies of SIGKILL.  For a child process of a test.
constexpr int kFaultKilled = -4;
void dosAddFault(const char *fileName, int operation, int nthCall, int error, bool persistent);
// "FILE:OP:N:ERROR[:persist]" separated by commas; OP create, open, close, read,
// write, seek, delete, rename, find, commit, any; ERROR a number or notfound,
// pathnotfound, handles, denied, full, wp, notready, killed.  0 or -1 for a bad list.
int dosAddFaults(const char *list);
void dosClearFaults();
// How many calls the faults have made fail so far: a fault loop stops at the
// first n whose fault never fires.
int dosFaultsFired();

void resetDos();
