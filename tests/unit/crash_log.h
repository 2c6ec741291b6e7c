// What the crash tests share.  The child logs "B <op> <text> [<new text>]"
// before each operation and "E" after it; the parent kills it at a random
// moment and replays the log, so it knows which operations completed and
// which one the kill cut short.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace crashlog {

inline void logLine(int fd, const std::string &line) {
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    _exit(4);
  }
}

// The texts of a "B ..." line: the one it names and the new one of an update.
inline void lineTexts(const std::string &line, std::string *a, std::string *b) {
  std::istringstream words(line.size() > 4 ? line.substr(4) : std::string());
  words >> *a >> *b;
}

// An append (A), update (U) or delete (D) done to the set of texts.
inline void applyLine(std::multiset<std::string> *set, const std::string &line) {
  std::string a, b;
  lineTexts(line, &a, &b);
  if (line[2] == 'A') {
    set->insert(a);
  } else if (line[2] == 'U') {
    set->erase(set->find(a));
    set->insert(b);
  } else if (line[2] == 'D') {
    set->erase(set->find(a));
  }
}

// What the log says the data set holds, and the operation that was cut short.
struct Expected {
  std::multiset<std::string> done;
  std::string pending;  // "" none, else the "B ..." line
};

template <typename Apply>
Expected replay(const std::string &logPath, Apply apply) {
  Expected expected;
  std::ifstream in(logPath);
  std::string line;
  std::string open;
  while (std::getline(in, line)) {
    if (line == "E") {
      apply(&expected.done, open);
      open.clear();
    } else {
      open = line;
    }
  }
  expected.pending = open;
  return expected;
}

// The next child starts from the data set as the last load left it.
inline void restartLog(const std::string &logPath, const std::multiset<std::string> &loaded) {
  std::ofstream log(logPath, std::ios::trunc);
  for (const std::string &name : loaded) {
    log << "B A " << name << "\nE\n";
  }
}

// Runs `child` (which never returns) in a child process for `micros` and
// kills it: the wait status, or -1 when no child could be started.
template <typename Child>
int runAndKillAfter(useconds_t micros, Child child) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    return -1;
  }
  if (pid == 0) {
    child();
    _exit(0);
  }
  usleep(micros);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The same for 2 to 42 ms.
template <typename Child>
int runAndKill(std::mt19937 &random, Child child) {
  return runAndKillAfter(static_cast<useconds_t>(2000 + random() % 40000), child);
}

}  // namespace crashlog
