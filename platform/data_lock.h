// The advisory locks on a data directory, so that pqdtool and pqdutil never
// corrupt each other's work.  Two lock files beside the data set, which the
// programs otherwise ignore:
//   PQD@RUN.LCK  held (flock, exclusive) for as long as a program may write
//                the data set: pqdtool for its whole run, pqdutil for a
//                writing command.  It holds the holder's process id.
//   PQD@WRT.LCK  taken exclusive around each write operation of the store,
//                and shared by a reader while it copies the data set, so a
//                reader never sees half an operation.
// The holder of the run lock removes both when it gives it back (at the
// latest when the process exits).
#pragma once

constexpr const char *kRunLockName = "PQD@RUN.LCK";
constexpr const char *kWriteLockName = "PQD@WRT.LCK";

// The run lock of a host directory, without waiting.  0 when it is ours;
// 1 when another process holds it (*holder its process id, 0 when unknown);
// -1 when the lock file cannot be made or locked (errno says why).
int dataLockTakeRun(const char *hostDirectory, int *holder);
void dataLockReleaseRun();
// The directory whose run lock is held ("" none): write operations lock
// the write lock beside it.
const char *dataLockDirectory();

// Around one write operation of the holder of the run lock: the first
// begin takes the write lock (waiting for readers), the matching end gives
// it back.  Nothing without a run lock.
void dataLockBeginWrite();
void dataLockEndWrite();

// A reader's shared hold on a directory's write lock while it copies; waits
// for a write operation under way.  0, or -1 when there is no lock file
// (the holder of the run lock makes it: without one no writer is at work).
int dataLockTakeShared(const char *hostDirectory);
void dataLockReleaseShared();

// One write operation of the data set, from its start to its end.
struct DataWriteScope {
  DataWriteScope() { dataLockBeginWrite(); }
  ~DataWriteScope() { dataLockEndWrite(); }
  DataWriteScope(const DataWriteScope &) = delete;
  DataWriteScope &operator=(const DataWriteScope &) = delete;
};
