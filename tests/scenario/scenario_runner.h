// Runs the built pqdtool headless on a script in a fresh data directory and
// gives back its exit code, what it printed and the files it left.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gives a test its own directory under /tmp and runs the program in it. A test seeds files with
// writeFile, calls run with a key script, then reads the ScenarioResult and the files left behind.
// Several runs may share one Scenario, each finding the files of the one before. The destructor
// removes the directory.
struct ScenarioResult {
  int exitCode = -1;
  std::string output;
};

class Scenario {
 public:
  Scenario() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/pqd-scenario-XXXXXX";
    root_ = mkdtemp(pattern);
    // The data gets its own subdirectory, so script.txt and the screenshots in the root never
    // appear in files().
    data_ = root_ + "/data";
    std::filesystem::create_directory(data_);
  }
  ~Scenario() {
    // Setting the variable, to any value, keeps the directories for a look after a failure.
    if (std::getenv("PQD_KEEP_SCENARIOS") == nullptr) {
      std::error_code ignored;
      // A data directory left without write permission could not be emptied. Errors are dropped,
      // since a destructor must not throw.
      std::filesystem::permissions(data_, std::filesystem::perms::owner_all, ignored);
      std::filesystem::remove_all(root_, ignored);
    }
  }
  const std::string &data() const { return data_; }
  const std::string &root() const { return root_; }

  void writeFile(const std::string &name, const std::string &bytes) const {
    std::ofstream(data_ + "/" + name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string; use exists() to tell the two apart.
  std::string readFile(const std::string &name) const {
    std::ifstream in(data_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string &name) const { return std::filesystem::exists(data_ + "/" + name); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(data_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Settings words as pqdinst writes them.
  void writeSettings(int mouse, int port, int keys, int frame, int code) const {
    std::string bytes;
    for (int word : {mouse, port, keys, frame, code}) {
      bytes.push_back(static_cast<char>(word & 0xFF));
      bytes.push_back(static_cast<char>(word >> 8));
    }
    writeFile("PQD@SYS", bytes);
  }

  ScenarioResult run(const std::string &script, const std::vector<std::string> &extra = {},
                     const std::string &clock = "2026-12-22 09:30") const {
    std::string scriptPath = root_ + "/script.txt";
    std::ofstream(scriptPath) << script;
    // A run that does not end fails the test (exit code 124) instead of
    // hanging the suite.
    std::string command = "timeout -k 5 " + std::to_string(timeoutSeconds) + " " + std::string(PQDTOOL_PATH) + " --headless --script " + scriptPath + " --data " + data_ +
                          " --shots " + root_ + " --clock \"" + clock + "\"";
    // The quotes keep the shell from interpreting an argument, which therefore must not contain a
    // single quote itself.
    for (const std::string &arg : extra) {
      command += " '" + arg + "'";
    }
    command += " 2>&1";
    ScenarioResult result;
    FILE *pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    // The output is read to its end before pclose, or a program that fills the pipe would wait
    // forever.
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
      result.output.append(buffer.data(), got);
    }
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

 public:
  // Public and not const, so a test can set its own limit before calling run.
  int timeoutSeconds = 300;
  static constexpr int kTimedOut = 124;

 private:
  std::string root_;
  std::string data_;
};
