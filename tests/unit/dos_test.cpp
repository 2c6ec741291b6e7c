// The DOS file layer on a temporary directory: calls, handles, path mapping,
// error codes, searches and injected faults.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/vectors.h"

namespace fs = std::filesystem;

namespace {

// The codes handed to the critical error handler, in call order. They live outside the fixture
// because the handler is a free function whose one argument is the code.
std::vector<int> criticalCodes;

void recordCriticalError(int code) { criticalCodes.push_back(code); }

// Gives a test an empty temporary directory as its drive C:. The DOS layer and the interrupt
// vectors are process-wide state, so both are reset before and after a test; otherwise an open
// handle, a drive mapping or a pending fault could reach the next one.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDos();
    resetVectors();
    criticalCodes.clear();
    std::string pattern = (fs::temp_directory_path() / "pqd_dos_XXXXXX").string();
    // mkdtemp fills in the X's inside the string's own buffer, so root can be taken from pattern
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    dosSetDataDirectory(root.c_str());
  }

  // Gives the owner full rights on the directories before deleting, since the entries of a
  // read-only directory cannot be removed. Links are skipped because fs::permissions follows them
  // and would change the target. Errors are collected in `ignored`, so a failed removal does not
  // throw out of the teardown.
  void TearDown() override {
    resetDos();
    resetVectors();
    std::error_code ignored;
    for (const auto &entry : fs::recursive_directory_iterator(root, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(root, ignored);
  }

  // Writes straight to the host, past the DOS layer: the spelling of the name is kept as given and
  // no injected fault counts or hits the write.
  void put(const std::string &relative, const std::string &content) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << content;
  }

  // Reads past the DOS layer too, with the exact host spelling. A missing file gives an empty
  // string, just like an empty file, so tests that care check existence as well.
  std::string get(const std::string &relative) {
    std::ifstream in(root / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The names in a host directory, to see what a call created.
  std::vector<std::string> hostNames(const std::string &relative = "") {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(root / relative)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // fixed list. Upper case sorts before lower case here: "Sub" comes before "pqdtool.tel".
    std::sort(names.begin(), names.end());
    return names;
  }

  // Reads through the DOS layer with a single call, so a file longer than 512 bytes comes back
  // cut. A failed open is returned as a text, which makes the caller's comparison fail with a
  // readable message instead of ending the test.
  std::string readAll(const char *dosPath) {
    int handle = -1;
    if (dosOpen(dosPath, kDosRead, &handle) != kDosOk) {
      return "<open failed>";
    }
    char buffer[512];
    uint16_t got = 0;
    EXPECT_EQ(dosRead(handle, buffer, sizeof buffer, &got), kDosOk);
    EXPECT_EQ(dosClose(handle), kDosOk);
    return std::string(buffer, got);
  }

  // Returns the error of the create or of the write. The count is 16 bits wide, so content has to
  // stay below 65536 bytes.
  int writeFile(const char *dosPath, const std::string &content) {
    int handle = -1;
    int error = dosCreate(dosPath, kDosNormalAttribute, &handle);
    if (error != kDosOk) {
      return error;
    }
    uint16_t written = 0;
    error = dosWrite(handle, content.data(), static_cast<uint16_t>(content.size()), &written);
    dosClose(handle);
    return error;
  }

  // Root ignores permission bits; a test of them means nothing there.
  bool permissionsEnforced() {
    // Finds out by trying: the directory gets no write permission, and if the file turns up all
    // the same, the user is exempt from the check. The failed stream stays silent, so existence is
    // the evidence.
    fs::create_directory(root / "probe");
    fs::permissions(root / "probe", fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(root / "probe" / "x") << "x";
    bool enforced = !fs::exists(root / "probe" / "x");
    // Write permission has to come back before remove_all, which may have to delete the file
    // inside.
    fs::permissions(root / "probe", fs::perms::owner_all);
    fs::remove_all(root / "probe");
    return enforced;
  }

  // Host path of the temporary directory. It is where the layer's drive C: points unless a test
  // maps it elsewhere.
  fs::path root;
};

TEST_F(DosTest, CreateWriteSeekReadRoundTrip) {
  int handle = -1;
  ASSERT_EQ(dosCreate("DATA.BIN", kDosNormalAttribute, &handle), kDosOk);
  EXPECT_EQ(handle, 5);  // the first handle after the five standard ones
  EXPECT_EQ(dosOpenHandleCount(), 1);

  // The three records differ in byte 1, which holds '0', '1' and '2', so the read after the seek
  // to 384 shows that it got the second record and not just any 384 bytes.
  std::string record(384, '\xFF');
  record[0] = 'A';
  uint16_t count = 0;
  for (int i = 0; i < 3; ++i) {
    record[1] = static_cast<char>('0' + i);
    ASSERT_EQ(dosWrite(handle, record.data(), 384, &count), kDosOk);
    EXPECT_EQ(count, 384);
  }
  uint32_t position = 0;
  ASSERT_EQ(dosSeek(handle, 384, kDosSeekSet, &position), kDosOk);
  EXPECT_EQ(position, 384u);
  char buffer[384];
  ASSERT_EQ(dosRead(handle, buffer, 384, &count), kDosOk);
  EXPECT_EQ(count, 384);
  EXPECT_EQ(buffer[1], '1');
  // The file is 3 * 384 = 1152 bytes long: 384 back from the end is 768, another 100 forward is
  // 868, and 1152 - 868 = 284 bytes are left for the read that follows.
  ASSERT_EQ(dosSeek(handle, -384, kDosSeekEnd, &position), kDosOk);
  EXPECT_EQ(position, 768u);
  ASSERT_EQ(dosSeek(handle, 100, kDosSeekCur, &position), kDosOk);
  EXPECT_EQ(position, 868u);
  // Reading past the end is success with what there was.
  ASSERT_EQ(dosRead(handle, buffer, 384, &count), kDosOk);
  EXPECT_EQ(count, 284);
  EXPECT_EQ(dosCommit(handle), kDosOk);
  EXPECT_EQ(dosClose(handle), kDosOk);
  EXPECT_EQ(dosOpenHandleCount(), 0);
  EXPECT_EQ(fs::file_size(root / "DATA.BIN"), 3u * 384u);

  // Opening for reading and writing must not truncate. One byte is changed at 768, the start of
  // the third record, and the size stays 1152.
  ASSERT_EQ(dosOpen("DATA.BIN", kDosReadWrite, &handle), kDosOk);
  ASSERT_EQ(dosSeek(handle, 768, kDosSeekSet, &position), kDosOk);
  ASSERT_EQ(dosWrite(handle, "Z", 1, &count), kDosOk);
  EXPECT_EQ(dosClose(handle), kDosOk);
  EXPECT_EQ(get("DATA.BIN")[768], 'Z');
  EXPECT_EQ(fs::file_size(root / "DATA.BIN"), 3u * 384u);
}

// On real DOS a write of zero bytes sets the file's length to the current position, which would
// leave 2 bytes here. This layer departs from that: the file keeps its 30002 bytes.
TEST_F(DosTest, ZeroByteWriteDoesNotCutTheFile) {
  put("MARK.TMK", std::string(30002, '\0'));
  int handle = -1;
  ASSERT_EQ(dosOpen("MARK.TMK", kDosReadWrite, &handle), kDosOk);
  uint32_t position = 0;
  ASSERT_EQ(dosSeek(handle, 2, kDosSeekSet, &position), kDosOk);
  // Starts at a value the call cannot produce, so a count that was left untouched would show.
  uint16_t written = 99;
  EXPECT_EQ(dosWrite(handle, "", 0, &written), kDosOk);
  EXPECT_EQ(written, 0);
  dosClose(handle);
  EXPECT_EQ(fs::file_size(root / "MARK.TMK"), 30002u);
}

TEST_F(DosTest, ExistingFilesAreFoundWhateverTheirCase) {
  // On a case-sensitive host none of the names asked for below exists as spelled, so the reads
  // succeed through the layer's own search of the directory.
  put("pqdtool.tel", "lower");
  put("Sub/MiXed.Txt", "mixed");
  EXPECT_EQ(readAll("PQDTOOL.TEL"), "lower");
  EXPECT_EQ(readAll("SUB\\MIXED.TXT"), "mixed");
  EXPECT_EQ(readAll("c:/sub/mixed.txt"), "mixed");

  // A create truncates the file that is there instead of making a second one.
  ASSERT_EQ(writeFile("PQDTOOL.TEL", "new"), kDosOk);
  EXPECT_EQ(get("pqdtool.tel"), "new");
  // A new file keeps the name the program gave it.
  ASSERT_EQ(writeFile("SUB\\PQT.TMP", "t"), kDosOk);
  // One entry for pqdtool.tel proves that the create reused it; a second file in upper case would
  // be listed next to it.
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"Sub", "pqdtool.tel"}));
  EXPECT_EQ(hostNames("Sub"), (std::vector<std::string>{"MiXed.Txt", "PQT.TMP"}));
}

TEST_F(DosTest, PathMapping) {
  fs::create_directories(root / "Dir");
  put("Dir/Name.Ext", "");
  fs::path other = root / "floppy";
  fs::create_directories(other);
  dosMapDrive('A', other.c_str());
  EXPECT_EQ(dosCurrentDrive(), 'C');

  const std::string r = root.string();
  // Parts that exist take the host's spelling, and a last part that does not exist keeps the
  // caller's: "DIR\NEW.TXT" becomes "Dir/NEW.TXT". A missing last part is fine, a missing
  // directory before it is an error. ".." may be used as long as it stays within the drive:
  // "DIR\..\NAME" is accepted, while "DIR\..\..\NAME" climbs above the root and is refused.
  struct Case {
    const char *dosPath;
    int error;
    std::string host;
  } cases[] = {
      {"C:\\DIR\\NAME.EXT", kDosOk, r + "/Dir/Name.Ext"},
      {"\\NAME", kDosOk, r + "/NAME"},
      {"NAME", kDosOk, r + "/NAME"},
      {"DIR\\NEW.TXT", kDosOk, r + "/Dir/NEW.TXT"},
      {"dir/name.ext", kDosOk, r + "/Dir/Name.Ext"},
      {"c:name", kDosOk, r + "/name"},
      {"A:\\PQDTOOL.TEL", kDosOk, other.string() + "/PQDTOOL.TEL"},
      {"a:x", kDosOk, other.string() + "/x"},
      {"DIR\\..\\NAME", kDosOk, r + "/NAME"},
      {".\\DIR\\.\\NAME.EXT", kDosOk, r + "/Dir/Name.Ext"},
      {"NAME.", kDosOk, r + "/NAME"},  // DOS drops the dot of an empty extension
      {"LONGFILENAME.TEXT", kDosOk, r + "/LONGFILENAME.TEXT"},  // no 8.3 truncation
      {"D:\\NAME", kDosPathNotFound, ""},  // an unmapped drive does not exist
      {"..\\NAME", kDosPathNotFound, ""},
      {"C:\\..\\etc\\passwd", kDosPathNotFound, ""},
      {"DIR\\..\\..\\NAME", kDosPathNotFound, ""},
      {"A:\\..\\NAME", kDosPathNotFound, ""},
      {"MISSING\\NAME", kDosPathNotFound, ""},
      {"DIR\\NAME.EXT\\X", kDosPathNotFound, ""},  // a file is no directory
      {"*.TXT", kDosPathNotFound, ""},
      {"", kDosPathNotFound, ""},
  };
  for (const Case &c : cases) {
    char host[4096] = "";
    EXPECT_EQ(dosHostPath(c.dosPath, host, sizeof host), c.error) << c.dosPath;
    // The buffer is compared after a success alone; its content after an error is not part of what
    // is checked.
    if (c.error == kDosOk) {
      EXPECT_EQ(host, c.host) << c.dosPath;
    }
  }
  // Eight bytes cannot hold the root and "/NAME". The call has to refuse, since a shortened path
  // would name a different file.
  char tiny[8];
  EXPECT_EQ(dosHostPath("NAME", tiny, sizeof tiny), kDosPathNotFound);
}

TEST_F(DosTest, CurrentDriveIsTheDataDirectory) {
  fs::path other = root / "data";
  fs::create_directories(other);
  // Mapping C: and setting the data directory change the same thing, so the getter reports the new
  // path and "\X.TXT" lands in it. A null directory goes back to ".".
  dosMapDrive('C', other.c_str());
  EXPECT_EQ(dosDataDirectory(), other.string());
  ASSERT_EQ(writeFile("\\X.TXT", "x"), kDosOk);
  EXPECT_EQ(get("data/X.TXT"), "x");
  dosSetDataDirectory(nullptr);
  EXPECT_STREQ(dosDataDirectory(), ".");
}

TEST_F(DosTest, ErrorCodes) {
  put("FILE.TXT", "x");
  fs::create_directories(root / "DIR");
  int handle = -1;
  uint16_t count = 0;
  char buffer[4];
  // The calls are kept as functions so that one loop can run them and check the handle count after
  // each. The lambdas share handle, buffer and count by reference. "close bad handle" uses 5, the
  // number a first open would get, and so relies on nothing being open.
  struct Case {
    const char *what;
    std::function<int()> call;
    int error;
  } cases[] = {
      {"open missing file", [&] { return dosOpen("NONE.TXT", kDosRead, &handle); }, kDosFileNotFound},
      {"open in missing directory", [&] { return dosOpen("NODIR\\X.TXT", kDosRead, &handle); },
       kDosPathNotFound},
      {"create in missing directory", [&] { return dosCreate("NODIR\\X.TXT", 0, &handle); },
       kDosPathNotFound},
      {"open a directory", [&] { return dosOpen("DIR", kDosRead, &handle); }, kDosAccessDenied},
      {"create over a directory", [&] { return dosCreate("DIR", 0, &handle); }, kDosAccessDenied},
      {"create a directory entry", [&] { return dosCreate("NEW", 0x10, &handle); }, kDosAccessDenied},
      {"bad access code", [&] { return dosOpen("FILE.TXT", 3, &handle); }, kDosInvalidAccessCode},
      {"delete missing", [&] { return dosDelete("NONE.TXT"); }, kDosFileNotFound},
      {"delete in missing directory", [&] { return dosDelete("NODIR\\X"); }, kDosPathNotFound},
      {"rename missing", [&] { return dosRename("NONE.TXT", "X.TXT"); }, kDosFileNotFound},
      {"rename into missing directory", [&] { return dosRename("FILE.TXT", "NODIR\\X"); },
       kDosPathNotFound},
      {"read bad handle", [&] { return dosRead(42, buffer, 1, &count); }, kDosInvalidHandle},
      {"close bad handle", [&] { return dosClose(5); }, kDosInvalidHandle},
      {"seek bad handle", [&] { return dosSeek(-1, 0, kDosSeekSet, nullptr); }, kDosInvalidHandle},
      {"commit bad handle", [&] { return dosCommit(300); }, kDosInvalidHandle},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), c.error) << c.what;
    // A failed call must not use up a handle, or repeated errors would run into the handle limit.
    EXPECT_EQ(dosOpenHandleCount(), 0) << c.what;
  }
  // The refused creates left no file behind, and the refused rename left FILE.TXT where it was.
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"DIR", "FILE.TXT"}));
}

TEST_F(DosTest, HandlesKeepToTheirAccessMode) {
  put("FILE.TXT", "abc");
  int reader = -1;
  int writer = -1;
  // Two handles are open on the same file at once with opposite rights, so the refusals below come
  // from the handle's own mode and not from the file.
  ASSERT_EQ(dosOpen("FILE.TXT", kDosRead, &reader), kDosOk);
  ASSERT_EQ(dosOpen("FILE.TXT", kDosWrite | 0x40, &writer), kDosOk);  // sharing bits are ignored
  uint16_t count = 0;
  char buffer[4];
  EXPECT_EQ(dosWrite(reader, "x", 1, &count), kDosAccessDenied);
  EXPECT_EQ(dosRead(writer, buffer, 1, &count), kDosAccessDenied);
  uint32_t position = 0;
  // 3 is not a seek origin, and the error is that of a bad function rather than of a bad handle.
  EXPECT_EQ(dosSeek(reader, 0, 3, &position), kDosInvalidFunction);
  EXPECT_EQ(get("FILE.TXT"), "abc");
}

// A FIFO or a directory under a file's name is refused at once, in every
// access mode and by a create, and keeps no handle: a FIFO opened for
// reading waited for a writer, and one opened for both waited in its first
// read, for ever.  The alarm turns such a wait into a failed test.
TEST_F(DosTest, AFifoOrADirectoryInAFilesPlaceIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((root / "PIPE.DAT").c_str(), 0600), 0);
  fs::create_directory(root / "DIR.DAT");
  alarm(20);
  for (const char *name : {"PIPE.DAT", "DIR.DAT"}) {
    for (int mode : {kDosRead, kDosWrite, kDosReadWrite}) {
      int handle = -1;
      EXPECT_EQ(dosOpen(name, mode, &handle), kDosAccessDenied) << name << " mode " << mode;
    }
    int handle = -1;
    EXPECT_EQ(dosCreate(name, kDosNormalAttribute, &handle), kDosAccessDenied) << name;
  }
  // Cancels the pending alarm, which would otherwise go off in a later test and kill the whole
  // run.
  alarm(0);
  EXPECT_EQ(dosOpenHandleCount(), 0);
  // A plain file still reads as before, the FIFO's refusal set no mode on it.
  put("FILE.TXT", "abc");
  EXPECT_EQ(readAll("FILE.TXT"), "abc");
}

TEST_F(DosTest, ReadOnlyDirectoryRefusesCreate) {
  if (!permissionsEnforced()) {
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  fs::create_directories(root / "RO");
  // Search permission stays, so the directory itself is still found. The refusal therefore belongs
  // to the create and is access denied, not path not found.
  fs::permissions(root / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  dosSetDataDirectory((root / "RO").c_str());
  int handle = -1;
  EXPECT_EQ(dosCreate("@@@@0", kDosNormalAttribute, &handle), kDosAccessDenied);
  EXPECT_EQ(dosCreateNew("@DMMY", kDosNormalAttribute, &handle), kDosAccessDenied);
}

TEST_F(DosTest, HandleLimitRefusesOneFileTooMany) {
  for (int limit : {3, 15}) {
    // The limit counts the handles this layer gives out, without the five standard ones: 3 allows
    // handles 5 to 7, and 15 allows 5 to 19. The second round creates its first files over those
    // of the first, which is fine because dosCreate replaces.
    dosSetHandleLimit(limit);
    std::vector<int> handles;
    for (int i = 0; i < limit; ++i) {
      int handle = -1;
      std::string name = "@@@@" + std::to_string(i);
      ASSERT_EQ(dosCreate(name.c_str(), kDosNormalAttribute, &handle), kDosOk) << i;
      EXPECT_EQ(handle, 5 + i);
      handles.push_back(handle);
    }
    int handle = -1;
    EXPECT_EQ(dosCreate("ONEMORE", kDosNormalAttribute, &handle), kDosTooManyOpenFiles);
    EXPECT_EQ(dosOpen("@@@@0", kDosRead, &handle), kDosTooManyOpenFiles);
    // The limit has to be checked before the host file is made, or a refused create would leave an
    // empty file behind.
    EXPECT_FALSE(fs::exists(root / "ONEMORE"));
    // A freed handle is the next one given out.
    ASSERT_EQ(dosClose(handles[1]), kDosOk);
    ASSERT_EQ(dosOpen("@@@@0", kDosRead, &handle), kDosOk);
    EXPECT_EQ(handle, handles[1]);
    dosCloseAll();
    EXPECT_EQ(dosOpenHandleCount(), 0);
  }
}

// A name is taken as soon as a directory entry has it, in any case and whether or not a link leads
// anywhere. LINK.TXT points to a missing file and LIVE.TXT to an existing one, and both give
// kDosFileExists.
TEST_F(DosTest, CreateNewNeverReplacesAFileNorFollowsALink) {
  put("pqd@sys", "settings");
  fs::create_symlink(root / "elsewhere.txt", root / "LINK.TXT");
  fs::create_symlink(root / "pqd@sys", root / "LIVE.TXT");
  int handle = -1;
  EXPECT_EQ(dosCreateNew("PQD@SYS", kDosNormalAttribute, &handle), kDosFileExists);
  EXPECT_EQ(dosCreateNew("LINK.TXT", kDosNormalAttribute, &handle), kDosFileExists);
  EXPECT_EQ(dosCreateNew("live.txt", kDosNormalAttribute, &handle), kDosFileExists);
  EXPECT_EQ(get("pqd@sys"), "settings");
  // Following the dangling link would have created its target here.
  EXPECT_FALSE(fs::exists(root / "elsewhere.txt"));
  EXPECT_EQ(dosOpenHandleCount(), 0);
  ASSERT_EQ(dosCreateNew("NEW.TXT", kDosNormalAttribute, &handle), kDosOk);
  EXPECT_EQ(dosClose(handle), kDosOk);
}

// dosCreate is laxer than dosCreateNew: a link to an existing file is followed and that file is
// truncated. A link to nothing is refused, as creating through it would put a new file wherever
// the link points.
TEST_F(DosTest, CreateTruncatesThroughALinkButNeverCreatesThroughOne) {
  put("real.dat", "old contents");
  fs::create_symlink(root / "real.dat", root / "LIVE.DAT");
  fs::create_symlink(root / "target.dat", root / "DANGLING.DAT");
  EXPECT_EQ(writeFile("LIVE.DAT", "new"), kDosOk);
  EXPECT_EQ(get("real.dat"), "new");
  int handle = -1;
  EXPECT_EQ(dosCreate("DANGLING.DAT", kDosNormalAttribute, &handle), kDosAccessDenied);
  EXPECT_FALSE(fs::exists(root / "target.dat"));
}

// Unlike the DOS rename call, which refuses an existing target, this one replaces it. The result
// keeps the host spelling "pqdtool.tel", so no second file appears that differs just in case.
TEST_F(DosTest, RenameReplacesTheTargetFoundInAnyCase) {
  put("PQT.TMP", "new");
  put("pqdtool.tel", "old");
  ASSERT_EQ(dosRename("PQT.TMP", "PQDTOOL.TEL"), kDosOk);
  EXPECT_EQ(hostNames(), std::vector<std::string>{"pqdtool.tel"});
  EXPECT_EQ(get("pqdtool.tel"), "new");
  ASSERT_EQ(dosDelete("PQDTOOL.TEL"), kDosOk);
  EXPECT_TRUE(hostNames().empty());
}

// The handles go with their files: a fault named for the mark file finds
// the handle that writes it now.
TEST_F(DosTest, ExchangeSwapsTwoFilesAndTheirHandles) {
  put("PQDTOOL.$TM", "new");
  put("pqdtool.tmk", "old");
  int scratch = -1;
  // Opened before the exchange on purpose: the handle has to follow its file to the new name.
  ASSERT_EQ(dosOpen("PQDTOOL.$TM", kDosReadWrite, &scratch), kDosOk);
  ASSERT_EQ(dosExchange("PQDTOOL.$TM", "PQDTOOL.TMK"), kDosOk);
  EXPECT_EQ(get("pqdtool.tmk"), "new");
  EXPECT_EQ(get("PQDTOOL.$TM"), "old");
  // The fault is tied to the mark file's name, yet it hits a write on the handle opened as
  // PQDTOOL.$TM. That shows that the name kept for the handle was exchanged along with the file.
  dosAddFault("PQDTOOL.TMK", kDosOpWrite, 1, kDosAccessDenied, false);
  EXPECT_EQ(dosWrite(scratch, "x", 1, nullptr), kDosAccessDenied);
  // The refused write did not move the position, so "N" goes to offset 0 and turns "new" into
  // "New". A null count pointer is accepted.
  EXPECT_EQ(dosWrite(scratch, "N", 1, nullptr), kDosOk);
  dosClose(scratch);
  EXPECT_EQ(get("pqdtool.tmk"), "New");
  EXPECT_EQ(dosExchange("NONE.TMK", "PQDTOOL.TMK"), kDosFileNotFound);
}

TEST_F(DosTest, FullDiskIsAShortWrite) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  // Linux's /dev/full fails writes as a full disk does. Mapping a drive to /dev makes it reachable
  // as D:\FULL, again found regardless of case.
  dosMapDrive('D', "/dev");
  int handle = -1;
  ASSERT_EQ(dosOpen("D:\\FULL", kDosWrite, &handle), kDosOk);
  uint16_t written = 99;
  // DOS reports a full disk as success with a smaller count, so a caller that looks at the error
  // code alone misses it; the count has to be compared with what was asked for.
  EXPECT_EQ(dosWrite(handle, "abcd", 4, &written), kDosOk);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(dosClose(handle), kDosOk);
}

TEST_F(DosTest, FindMatchesDosWildcards) {
  put("a.txt", "1");
  put("B.TXT", "22");
  put("c.dat", "333");
  put("noext", "");
  put("ab.txt", "");
  put("longfilename.txt", "");  // no 8.3 name: DOS cannot see it
  put("two.dots.txt", "");
  put("Sub/inner.txt", "");
  // A link to nothing is not listed, although LOST.TXT would match "*.TXT".
  fs::create_symlink(root / "nowhere", root / "LOST.TXT");

  using Names = std::vector<std::string>;
  // Names come back in upper case and in sorted order. Attribute 0x10 adds directories to the
  // plain files rather than selecting them alone, so SUB joins the same five names. No match is
  // kDosNoMoreFiles, but a directory that cannot be used is kDosPathNotFound.
  struct Case {
    const char *pattern;
    int attribute;
    int error;
    Names names;
  } cases[] = {
      {"*.*", 0, kDosOk, {"A.TXT", "AB.TXT", "B.TXT", "C.DAT", "NOEXT"}},
      {"*.TXT", 0, kDosOk, {"A.TXT", "AB.TXT", "B.TXT"}},
      {"?.TXT", 0, kDosOk, {"A.TXT", "B.TXT"}},
      {"A?.TXT", 0, kDosOk, {"A.TXT", "AB.TXT"}},  // '?' also takes the end of the name
      {"A*X.T*", 0, kDosOk, {"A.TXT", "AB.TXT"}},  // after '*' a field matches anything
      {"*", 0, kDosOk, {"NOEXT"}},                   // no extension in the pattern: none in the name
      {"b.txt", 0, kDosOk, {"B.TXT"}},
      {"*.*", 0x10, kDosOk, {"A.TXT", "AB.TXT", "B.TXT", "C.DAT", "NOEXT", "SUB"}},
      {"SUB\\*.*", 0, kDosOk, {"INNER.TXT"}},
      {"c:/sub/I*.*", 0, kDosOk, {"INNER.TXT"}},
      {"*.XYZ", 0, kDosNoMoreFiles, {}},
      {"NODIR\\*.*", 0, kDosPathNotFound, {}},
      {"..\\*.*", 0, kDosPathNotFound, {}},
      {"SUB\\", 0, kDosPathNotFound, {}},
  };
  for (const Case &c : cases) {
    DosFindData found{};
    Names names;
    int error = dosFindFirst(c.pattern, c.attribute, &found);
    EXPECT_EQ(error, c.error) << c.pattern;
    // Runs once per hit and is skipped when the first call fails, which leaves names empty as the
    // error cases expect. After a first hit, the search may end in no other way than
    // kDosNoMoreFiles.
    while (error == kDosOk) {
      names.push_back(found.name);
      error = dosFindNext(&found);
      EXPECT_TRUE(error == kDosOk || error == kDosNoMoreFiles) << c.pattern;
    }
    EXPECT_EQ(names, c.names) << c.pattern;
  }

  DosFindData found{};
  // A pattern without wildcards works as a lookup of one file, here for its size and attribute.
  ASSERT_EQ(dosFindFirst("C.DAT", 0, &found), kDosOk);
  EXPECT_EQ(found.size, 3u);
  EXPECT_EQ(found.attribute, kDosNormalAttribute);
  ASSERT_EQ(dosFindFirst("SUB", 0x10, &found), kDosOk);
  EXPECT_EQ(found.attribute, 0x10);
}

TEST_F(DosTest, SearchesRunSideBySide) {
  put("A.TXT", "");
  put("B.TXT", "");
  put("X.DAT", "");
  put("Y.DAT", "");
  DosFindData texts{};
  DosFindData data{};
  ASSERT_EQ(dosFindFirst("*.TXT", 0, &texts), kDosOk);
  ASSERT_EQ(dosFindFirst("*.DAT", 0, &data), kDosOk);
  // The two searches are advanced in turn, so a position shared between them would give a name
  // from the wrong pattern or skip one. Each has to continue from its own DosFindData.
  ASSERT_EQ(dosFindNext(&texts), kDosOk);
  EXPECT_STREQ(texts.name, "B.TXT");
  ASSERT_EQ(dosFindNext(&data), kDosOk);
  EXPECT_STREQ(data.name, "Y.DAT");
  EXPECT_EQ(dosFindNext(&texts), kDosNoMoreFiles);
  DosFindData never{};
  // A search state of -1 belongs to no search; continuing it ends at once instead of returning a
  // name.
  never.searchState = -1;
  EXPECT_EQ(dosFindNext(&never), kDosNoMoreFiles);
}

TEST_F(DosTest, FaultFiresOnTheNthMatchingCallOnly) {
  put("PQDTOOL.TEL", "x");
  put("PQDTOOL.TMK", "y");
  int handle = -1;
  dosOpen("PQDTOOL.TEL", kDosRead, &handle);  // calls before the fault do not count
  dosClose(handle);
  // Counting starts here and covers matching opens alone: the first PQDTOOL.TEL is call 1,
  // PQDTOOL.TMK does not count, "pqdtool.tel" is call 2 and fails. The last open passes because a
  // fault that is not persistent is spent after firing.
  dosAddFault("PQDTOOL.TEL", kDosOpOpen, 2, kDosAccessDenied, false);
  std::vector<int> results;
  for (const char *name : {"PQDTOOL.TEL", "PQDTOOL.TMK", "pqdtool.tel", "PQDTOOL.TEL"}) {
    int error = dosOpen(name, kDosRead, &handle);
    results.push_back(error);
    if (error == kDosOk) {
      dosClose(handle);
    }
  }
  EXPECT_EQ(results, (std::vector<int>{kDosOk, kDosOk, kDosAccessDenied, kDosOk}));
}

TEST_F(DosTest, PersistentFaultKeepsFiring) {
  put("DATA.BIN", std::string(100, 'd'));
  int handle = -1;
  ASSERT_EQ(dosOpen("DATA.BIN", kDosRead, &handle), kDosOk);
  // The last argument makes the fault persistent: the first read passes, and the second and those
  // after it fail until the faults are cleared.
  dosAddFault("DATA.*", kDosOpRead, 2, kDosGeneralFailure, true);
  char buffer[10];
  uint16_t got = 0;
  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    results.push_back(dosRead(handle, buffer, 10, &got));
  }
  EXPECT_EQ(results, (std::vector<int>{kDosOk, kDosGeneralFailure, kDosGeneralFailure, kDosGeneralFailure}));
  // A failed read also sets the count to 0, so the 10 from the first read does not linger.
  EXPECT_EQ(got, 0);
  dosClearFaults();
  EXPECT_EQ(dosRead(handle, buffer, 10, &got), kDosOk);
  EXPECT_EQ(got, 10);
}

TEST_F(DosTest, FaultNamesMatch) {
  put("SUB/PQDTOOL.TEL", "");
  // A fault name without a path is compared with the file's last part, so "pqdtool.tel" fires for
  // a file in SUB. One with a drive and directories is compared with the whole path. "PQDTOOL"
  // does not fire for PQDTOOL.TEL: without a wildcard the whole name has to match.
  struct Case {
    const char *faultName;
    const char *dosPath;
    bool fires;
  } cases[] = {
      {"*", "SUB\\PQDTOOL.TEL", true},
      {"pqdtool.tel", "C:\\SUB\\PQDTOOL.TEL", true},
      {"PQDTOOL.*", "sub/pqdtool.tel", true},
      {"PQD*", "SUB\\PQDTOOL.TEL", true},
      {"PQDTOOL.TMK", "SUB\\PQDTOOL.TEL", false},
      {"PQDTOOL", "SUB\\PQDTOOL.TEL", false},
      {"C:\\SUB\\PQDTOOL.TEL", "C:\\SUB\\PQDTOOL.TEL", true},
      {"C:\\SUB\\*", "C:\\SUB\\PQDTOOL.TEL", true},
      {"C:\\OTHER\\*", "C:\\SUB\\PQDTOOL.TEL", false},
  };
  for (const Case &c : cases) {
    // A fault that did not match is still pending, so it has to be cleared before the next case.
    dosClearFaults();
    dosAddFault(c.faultName, kDosOpAny, 1, kDosFileNotFound, false);
    int handle = -1;
    int error = dosOpen(c.dosPath, kDosRead, &handle);
    EXPECT_EQ(error, c.fires ? kDosFileNotFound : kDosOk) << c.faultName << " " << c.dosPath;
    if (error == kDosOk) {
      dosClose(handle);
    }
  }
}

TEST_F(DosTest, ShortWriteFaultStoresHalfAndReportsSuccess) {
  int handle = -1;
  ASSERT_EQ(dosCreate("PQDTOOL.TMK", kDosNormalAttribute, &handle), kDosOk);
  dosAddFault("PQDTOOL.TMK", kDosOpWrite, 1, kFaultShortWrite, false);
  std::string zeros(30002, '\0');
  uint16_t written = 0;
  // Half of 30002 is 15001: that much is stored and reported, with kDosOk as on a disk that fills
  // up during the write.
  EXPECT_EQ(dosWrite(handle, zeros.data(), 30002, &written), kDosOk);
  EXPECT_EQ(written, 15001);
  dosClose(handle);
  EXPECT_EQ(fs::file_size(root / "PQDTOOL.TMK"), 15001u);
}

// A child killed inside a write: what lies before the first page boundary
// inside the write reaches the file, nothing behind it.
TEST_F(DosTest, KilledFaultEndsTheProcessAtThePageBoundary) {
  // The write covers the bytes from at to at + count. 1000 + 5000 passes the boundary at 4096, so
  // 3096 new bytes arrive. 1000 + 3000 ends at 4000 before any boundary, and the old 1000 bytes
  // remain. A write from 4096 starts on a boundary, which does not count; the next one, 8192,
  // does, and 12288 is not reached.
  struct Case {
    uint16_t at, count;
    uintmax_t size;
  } cases[] = {{1000, 5000, 4096}, {1000, 3000, 1000}, {4096, 9000, 8192}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " + " + std::to_string(c.count));
    // Output still in the stdio buffers would be copied into the child by the fork and could be
    // printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int handle = -1;
      std::string bytes(c.at, 'a');
      if (dosCreate("PQDTOOL.TEL", kDosNormalAttribute, &handle) != kDosOk ||
          dosWrite(handle, bytes.data(), c.at, nullptr) != kDosOk) {
        // _exit leaves at once, so the child neither goes on with the test body nor runs the
        // teardown that deletes the directory the parent is about to look at.
        _exit(3);
      }
      // Added after the first write, which therefore goes through whole; the next write is call 1
      // for the fault.
      dosAddFault("PQDTOOL.TEL", kDosOpWrite, 1, kFaultKilled, false);
      bytes.assign(c.count, 'b');
      dosWrite(handle, bytes.data(), c.count, nullptr);
      // Reached if the fault did not kill the process. The parent then sees a normal exit and
      // WIFSIGNALED fails.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(fs::file_size(root / "PQDTOOL.TEL"), c.size);
  }
}

TEST_F(DosTest, CriticalErrorsCallTheHandlerThenActAsAfterIgnore) {
  // Vector 0x24 is the DOS critical error handler. The recorder just notes the code and gives no
  // answer, so the layer goes on as if the user had chosen to ignore the error.
  setInterruptVector(0x24, InterruptVector{recordCriticalError});
  struct Case {
    int fault;
    int code;
  } cases[] = {{kFaultWriteProtect, kCriticalWriteProtect}, {kFaultNotReady, kCriticalNotReady}};
  for (const Case &c : cases) {
    put("A.DAT", "keep");
    criticalCodes.clear();
    dosClearFaults();
    dosAddFault("*", kDosOpAny, 1, c.fault, true);
    int handle = -1;
    // Calls that take a name fail with kDosFailOnInt24, and the handler runs once for each: six
    // calls, six codes. The listing afterwards shows that none of them touched the disk.
    EXPECT_EQ(dosOpen("A.DAT", kDosReadWrite, &handle), kDosFailOnInt24);
    EXPECT_EQ(dosCreate("B.DAT", kDosNormalAttribute, &handle), kDosFailOnInt24);
    EXPECT_EQ(dosCreateNew("B.DAT", kDosNormalAttribute, &handle), kDosFailOnInt24);
    EXPECT_EQ(dosDelete("A.DAT"), kDosFailOnInt24);
    EXPECT_EQ(dosRename("A.DAT", "C.DAT"), kDosFailOnInt24);
    DosFindData found{};
    EXPECT_EQ(dosFindFirst("*.*", 0, &found), kDosFailOnInt24);
    EXPECT_EQ(criticalCodes, std::vector<int>(6, c.code));
    EXPECT_EQ(hostNames(), std::vector<std::string>{"A.DAT"});

    // A handle opened before the disk went away.
    dosClearFaults();
    ASSERT_EQ(dosOpen("A.DAT", kDosReadWrite, &handle), kDosOk);
    // Calls on a handle behave differently from those on a name: they report success although
    // nothing happens. The read returns 0 bytes, and the write claims all 9 while the file still
    // says "keep".
    dosAddFault("*", kDosOpAny, 1, c.fault, true);
    criticalCodes.clear();
    char buffer[8];
    uint16_t count = 99;
    EXPECT_EQ(dosRead(handle, buffer, 4, &count), kDosOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dosWrite(handle, "overwrite", 9, &count), kDosOk);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(dosCommit(handle), kDosOk);
    // The close frees the handle in spite of the fault, or the handle would be lost for good.
    EXPECT_EQ(dosClose(handle), kDosOk);
    EXPECT_EQ(criticalCodes, std::vector<int>(4, c.code));
    EXPECT_EQ(get("A.DAT"), "keep");
    EXPECT_EQ(dosOpenHandleCount(), 0);
  }
}

TEST_F(DosTest, CriticalErrorWithoutHandlerStillFails) {
  // SetUp reset the vectors, so no handler is installed here and the error code has to come from
  // the layer itself.
  dosAddFault("*", kDosOpCreate, 1, kFaultNotReady, false);
  int handle = -1;
  EXPECT_EQ(dosCreate("X", kDosNormalAttribute, &handle), kDosFailOnInt24);
}

// Failing call 1, then 2, then 3 ... of one operation reaches every call in
// turn and no other, until the operation runs through untouched.
TEST_F(DosTest, FaultLoopReachesEveryCallOfAnOperation) {
  // Runs six steps in order and stops at the first failure, storing its number counted from 1. The
  // steps share one handle and buffer by reference, so each needs the ones before it to have
  // worked.
  auto operation = [](int *failedAt) {
    int calls = 0;
    int handle = -1;
    uint16_t count = 0;
    uint32_t position = 0;
    char buffer[4];
    std::vector<std::function<int()>> steps = {
        [&] { return dosCreate("WORK.TMP", kDosNormalAttribute, &handle); },
        [&] { return dosWrite(handle, "abcd", 4, &count); },
        [&] { return dosSeek(handle, 0, kDosSeekSet, &position); },
        [&] { return dosRead(handle, buffer, 4, &count); },
        [&] { return dosClose(handle); },
        [&] { return dosDelete("WORK.TMP"); },
    };
    for (const auto &step : steps) {
      ++calls;
      if (step() != kDosOk) {
        *failedAt = calls;
        // After a failure in the middle the file may still be open; closing it lets the next round
        // start with no handle in use. A WORK.TMP left on disk does no harm, since the next
        // round's create truncates it.
        dosCloseAll();
        return false;
      }
    }
    return true;
  };
  int n = 1;
  // The bound of 20 stops the loop if the operation were to fail every time.
  for (; n < 20; ++n) {
    dosClearFaults();
    dosAddFault("*", kDosOpAny, n, kDosGeneralFailure, false);
    int failedAt = 0;
    if (operation(&failedAt)) {
      break;
    }
    EXPECT_EQ(failedAt, n);
  }
  // Six steps make six calls, so a fault on the seventh is the first that does not fire. A step
  // that counted as two calls, or as none, would change this number or the failedAt check above.
  EXPECT_EQ(n, 7);
  EXPECT_FALSE(fs::exists(root / "WORK.TMP"));
}

TEST_F(DosTest, FaultListParser) {
  // An item is name:operation:number:error with an optional :persist, and commas separate items.
  // Words are accepted in either case, and an error may be a word or a number from 1 to 255. The
  // drive colon in "C:\DATA\PQDTOOL.TEL" belongs to the name and must not be taken as a separator.
  // An empty list is valid, but an empty item before or after a comma is not.
  struct Case {
    const char *list;
    int result;
  } cases[] = {
      {"", 0},
      {"PQDTOOL.TEL:open:1:notfound", 0},
      {"*:write:3:full:persist", 0},
      {"PQD*:any:2:wp,PQDTOOL.SCH:read:1:notready", 0},
      {"C:\\DATA\\PQDTOOL.TEL:create:1:denied", 0},
      {"X:seek:1:31", 0},
      {"X:CLOSE:1:HANDLES:PERSIST", 0},
      {"X:delete:1:pathnotfound", 0},
      {"X:rename:1:5,X:find:1:18,X:commit:1:5", 0},
      {"X:open:0:2", -1},          // calls count from 1
      {"X:open:-1:2", -1},
      {"X:open:one:2", -1},
      {"X:bogus:1:2", -1},
      {"X:open:1:nonsense", -1},
      {"X:open:1:0", -1},          // 0 is no error
      {"X:open:1:256", -1},
      {"X:open:1", -1},
      {":open:1:2", -1},
      {"X:open:1:2:forever", -1},
      {"X:open:1:2,", -1},
      {",X:open:1:2", -1},
  };
  for (const Case &c : cases) {
    dosClearFaults();
    EXPECT_EQ(dosAddFaults(c.list), c.result) << c.list;
  }
}

TEST_F(DosTest, ParsedFaultsActAsWritten) {
  put("A.TXT", "a");
  put("DATA.BIN", "");
  // "full" makes a short write, not an error code. The first write stores all 8 bytes; from the
  // second on, half of 8 is stored, hence 8, 4, 4.
  ASSERT_EQ(dosAddFaults("data.bin:write:2:full:persist,C:\\A.TXT:open:1:denied"), 0);
  int handle = -1;
  EXPECT_EQ(dosOpen("C:\\A.TXT", kDosRead, &handle), kDosAccessDenied);
  ASSERT_EQ(dosOpen("DATA.BIN", kDosWrite, &handle), kDosOk);
  std::vector<uint16_t> counts;
  for (int i = 0; i < 3; ++i) {
    uint16_t written = 0;
    ASSERT_EQ(dosWrite(handle, "abcdefgh", 8, &written), kDosOk);
    counts.push_back(written);
  }
  EXPECT_EQ(counts, (std::vector<uint16_t>{8, 4, 4}));

  // A list with one bad item adds none of its faults.
  dosClearFaults();
  EXPECT_EQ(dosAddFaults("A.TXT:open:1:notfound,A.TXT:open:1:bogus"), -1);
  // Had the valid first item been added before the second was rejected, this open would fail and
  // return "<open failed>".
  EXPECT_EQ(readAll("A.TXT"), "a");
}

TEST_F(DosTest, CloseAllClosesEveryHandle) {
  int first = -1;
  int second = -1;
  ASSERT_EQ(dosCreate("ONE", kDosNormalAttribute, &first), kDosOk);
  ASSERT_EQ(dosCreate("TWO", kDosNormalAttribute, &second), kDosOk);
  uint16_t written = 0;
  ASSERT_EQ(dosWrite(second, "2", 1, &written), kDosOk);
  // Closes both files without their handles being named. The old number is then invalid, and the
  // byte written to the second file is on disk.
  dosCloseAll();
  EXPECT_EQ(dosOpenHandleCount(), 0);
  EXPECT_EQ(dosClose(first), kDosInvalidHandle);
  EXPECT_EQ(get("TWO"), "2");
}

}  // namespace
