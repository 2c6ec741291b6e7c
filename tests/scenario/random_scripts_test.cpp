// A fixed set of scripts of random keys, typed text and clicks, written by
// tools/random_scripts.py, one from each start (the main screen, every mode,
// the secret area) and a few with a failing file call. Each must end as a
// sound run does: by leaving the program or by running out of script, with
// no sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/scenario_runner.h"

namespace {

struct RandomScript {
  std::string name;
  std::string text;
  std::vector<int> settings;
  std::string faults;
};

RandomScript readScript(const std::filesystem::path &path) {
  RandomScript script;
  script.name = path.stem().string();
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  script.text = all.str();
  std::smatch m;
  std::regex settings("# start \\w+, settings (\\d+) (\\d+) (\\d+) (\\d+) (\\d+)");
  if (std::regex_search(script.text, m, settings)) {
    for (int i = 1; i <= 5; ++i) {
      script.settings.push_back(std::stoi(m[i].str()));
    }
  }
  std::regex faults("# faults (\\S+)");
  if (std::regex_search(script.text, m, faults)) {
    script.faults = m[1].str();
  }
  return script;
}

std::vector<std::filesystem::path> scriptPaths() {
  std::vector<std::filesystem::path> paths;
  for (const auto &entry : std::filesystem::directory_iterator(PQD_SOURCE_DIR "/tests/scenario/random")) {
    if (entry.path().extension() == ".script") {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(RandomScripts, EveryScriptEndsSoundly) {
  const std::vector<std::filesystem::path> paths = scriptPaths();
  ASSERT_GE(paths.size(), 7u);
  for (const auto &path : paths) {
    const RandomScript script = readScript(path);
    ASSERT_EQ(script.settings.size(), 5u) << script.name;
    Scenario scenario;
    const std::vector<int> &w = script.settings;
    scenario.writeSettings(w[0], w[1], w[2], w[3], w[4]);
    // Ports that do not exist: an exchange ends at once with its message.
    std::vector<std::string> extra = {"--com1", scenario.root() + "/no-com1", "--com2", scenario.root() + "/no-com2"};
    if (!script.faults.empty()) {
      extra.push_back("--faults");
      extra.push_back(script.faults);
    }
    ScenarioResult result = scenario.run(script.text, extra);
    const bool failingDisk = !script.faults.empty() && result.exitCode == 1;
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 3 || failingDisk)
        << script.name << ": exit code " << result.exitCode << "\n" << result.output;
    EXPECT_EQ(result.output.find("runtime error"), std::string::npos) << script.name << "\n" << result.output;
    EXPECT_EQ(result.output.find("Sanitizer"), std::string::npos) << script.name << "\n" << result.output;
  }
}

}  // namespace
