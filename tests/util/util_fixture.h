// What the pqdutil tests share: a data directory of their own, the data
// set's bytes written from the file layout (the store tests' builders), and
// pqdutil run as a user runs it, with its output and exit code.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/store_fixture.h"

namespace utiltest {

using storetest::Bytes;
using storetest::endRecord;
using storetest::join;
using storetest::markFile;
using storetest::records;
using storetest::scrambled;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string quoted(const std::string &word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A 12-byte schedule key with times (kNone for none).
constexpr int kNone = -1;
inline void putKey(Bytes *mark, int index, int year, int month, int day, int start, int end, int alarm,
                   int mark_, int recordNumber) {
  uint8_t *k = mark->data() + 2 + 12 * index;
  k[0] = static_cast<uint8_t>(year - 1900);
  k[1] = static_cast<uint8_t>(month);
  k[2] = static_cast<uint8_t>(day);
  auto time = [](uint8_t *at, int hhmm) {
    at[0] = hhmm == kNone ? 0xFF : static_cast<uint8_t>(hhmm / 100);
    at[1] = hhmm == kNone ? 0xFF : static_cast<uint8_t>(hhmm % 100);
  };
  time(k + 3, start);
  time(k + 5, end);
  time(k + 7, alarm);
  k[9] = static_cast<uint8_t>(mark_);
  k[10] = static_cast<uint8_t>(recordNumber & 0xFF);
  k[11] = static_cast<uint8_t>(recordNumber >> 8);
}

// A pseudo-terminal whose far end nobody speaks on: a line that stays silent.
struct SilentLine {
  int master = -1;
  std::string path;
  SilentLine() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      path = ptsname(master);
    }
  }
  ~SilentLine() {
    if (master >= 0) {
      close(master);
    }
  }
};

// A program run in the background, in a process group of its own, its
// output (both streams) into a file.
struct Background {
  pid_t pid = -1;
  Background(const std::vector<std::string> &words, const std::string &output) {
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      std::vector<std::string> copy = words;
      std::vector<char *> argv;
      for (std::string &w : copy) {
        argv.push_back(w.data());
      }
      argv.push_back(nullptr);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  // Its exit code (-1 when it did not exit).
  int wait() {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
      return -1;
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void stop() {
    if (pid > 0) {
      kill(-pid, SIGKILL);  // the group: a timeout and the program under it
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  ~Background() { stop(); }
};

class UtilTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/pqdutil-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    data = root / "data";
    std::filesystem::create_directory(data);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  void put(const std::string &name, const Bytes &bytes) { put(data, name, bytes); }
  static void put(const std::filesystem::path &dir, const std::string &name, const Bytes &bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes get(const std::string &name) { return get(data, name); }
  static Bytes get(const std::filesystem::path &dir, const std::string &name) {
    std::ifstream in(dir / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Every file of a directory with its bytes, to see that nothing changed.
  static std::map<std::string, Bytes> files(const std::filesystem::path &dir) {
    std::map<std::string, Bytes> out;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      out[entry.path().filename().string()] = get(dir, entry.path().filename().string());
    }
    return out;
  }

  // pqdutil with these arguments (--data first unless `withData` is false).
  Outcome pqdutil(const std::vector<std::string> &args, bool withData = true, const std::string &input = "") {
    std::string command = quoted(PQDUTIL_PATH);
    if (withData) {
      command += " --data " + quoted(data.string());
    }
    for (const std::string &arg : args) {
      command += " " + quoted(arg);
    }
    const std::string out = (root / "stdout").string();
    const std::string err = (root / "stderr").string();
    command += " >" + quoted(out) + " 2>" + quoted(err);
    if (!input.empty()) {
      std::ofstream(root / "stdin") << input;
      command += " <" + quoted((root / "stdin").string());
    } else {
      command += " </dev/null";
    }
    Outcome run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
  }

  std::filesystem::path root;
  std::filesystem::path data;
};

inline int lineCount(const std::string &text) {
  int n = 0;
  for (char c : text) {
    n += c == '\n';
  }
  return n;
}

}  // namespace utiltest
