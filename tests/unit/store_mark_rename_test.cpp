// The mark file on a file system that cannot exchange two names (vfat, an
// older kernel): a mark file whose front is longer than a page is written
// whole into a scratch file, which is then renamed over it and opened again.  A child process runs the
// store with exchanging renames refused by a seccomp filter, as such a file
// system refuses them, and its mark file must end byte for byte as the one
// the exchange gives, the scratch file gone.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

// From here on renameat2 with RENAME_EXCHANGE fails with EINVAL, as vfat
// answers it; every other call goes through.  Once set, for good: only in a
// child.
bool refuseExchangingRenames() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      // The flags' low word (both architectures are little-endian).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_EXCHANGE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// 2048 entries make a front of 4098 bytes, more than a page: a write of it
// replaces the file.  At 2047 the front fits a page and is written in place,
// through the handle the replace left.
constexpr int kItems = 2048;

class StoreMarkRenameTest : public StoreTest {
 protected:
  static std::string name(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "N%05d|555", i);
    return text;
  }

  void putLargeTelephone() {
    std::vector<std::string> texts;
    std::vector<uint16_t> words;
    for (int i = 0; i < kItems; ++i) {
      texts.push_back(name(i));
      words.push_back(static_cast<uint16_t>(i + 1));
    }
    put("PQDTOOL.TEL", join({records(texts), endRecord()}));
    put("PQDTOOL.TMK", markFile(words));
  }

  // In a child: an append and a delete, each a replace of the mark file, and
  // a delete written in place.  The exit status says what went wrong.
  [[noreturn]] void operateInChild(bool refuse) {
    if (refuse) {
      if (!refuseExchangingRenames()) {
        _exit(3);
      }
      put("A.TMP", {'a'});
      put("B.TMP", {'b'});
      const std::string a = (root / "A.TMP").string(), b = (root / "B.TMP").string();
      if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 || errno != EINVAL) {
        _exit(4);  // the filter does not do what the test needs
      }
      unlink(a.c_str());
      unlink(b.c_str());
    }
    if (open() < 0) {
      _exit(5);
    }
    if (append("A0NEW|777") != 0) {
      _exit(6);
    }
    // The exchange keeps the old mark file under the scratch name for the
    // next write; the rename leaves none.
    if (anyScratchFile() == refuse) {
      _exit(10);
    }
    for (int i = 0; i < 2; ++i) {
      if (deleteItem(itemStore.itemCount - 1) != 0) {
        _exit(7);
      }
    }
    if (saveStore() != 0) {
      _exit(8);
    }
    closeStore();
    _exit(takeBoxes() == 0 ? 0 : 9);
  }

  // The data set after the child ran, or empty where it failed.
  int runChild(bool refuse) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      operateInChild(refuse);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  bool anyScratchFile() {
    for (const auto &entry : std::filesystem::directory_iterator(root)) {
      if (entry.path().filename().string().find('$') != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(StoreMarkRenameTest, WhereNamesCannotBeExchangedTheScratchFileIsRenamedOverTheMarkFile) {
  if (kAuditArch == 0) {
    GTEST_SKIP() << "no seccomp architecture number for this machine";
  }
  putLargeTelephone();
  ASSERT_EQ(runChild(false), 0) << "exit 5-9: the store failed; 10: the names were not exchanged";
  const Bytes exchanged = get("PQDTOOL.TMK");
  const Bytes exchangedData = get("PQDTOOL.TEL");

  std::filesystem::remove_all(root);
  std::filesystem::create_directory(root);
  putLargeTelephone();
  const int child = runChild(true);
  if (child == 3) {
    GTEST_SKIP() << "seccomp filters are not allowed here";
  }
  ASSERT_EQ(child, 0) << "exit 4: the filter did not refuse; 5-9: the store failed; 10: a scratch file was left";
  EXPECT_FALSE(anyScratchFile());
  EXPECT_EQ(get("PQDTOOL.TMK"), exchanged);
  EXPECT_EQ(get("PQDTOOL.TEL"), exchangedData);

  ASSERT_GE(open(), 0);
  EXPECT_EQ(takeBoxes(), 0);
  EXPECT_EQ(itemStore.repaired, 0);
  std::vector<std::string> expected{"A0NEW|777"};
  for (int i = 0; i < kItems - 2; ++i) {
    expected.push_back(name(i));
  }
  EXPECT_EQ(shown(), expected);
  closeStore();
}

}  // namespace
