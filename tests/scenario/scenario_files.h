// Data files built byte by byte for the scenarios and read back: 384-byte
// records that end in the text end byte, the end record after the last one,
// and the mark file's little-endian words.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/scenario/scenario_runner.h"

namespace scenariofiles {

constexpr size_t kRecordSize = 384;
constexpr size_t kMarkFileSize = 30002;

// What the card modes' scenarios type last: back to the main screen from
// anywhere in a mode, and out of the program.
inline const char *const kLeave = "key Esc\nkey Esc\nkey Esc\nkey Esc\n";

inline std::string word(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A text that fills the record has no room for its end byte.
inline std::string padRecord(std::string text) {
  if (text.size() < kRecordSize) {
    text += '\xFF';
  }
  text.resize(kRecordSize, '\0');
  return text;
}

inline std::string record(const std::string &text) { return padRecord(text); }

// The fields joined by the field separator.
inline std::string record(std::initializer_list<std::string> fields) {
  std::string text;
  bool first = true;
  for (const std::string &field : fields) {
    if (!first) {
      text += '\x8E';
    }
    text += field;
    first = false;
  }
  return padRecord(text);
}

inline std::string endRecord() { return std::string(kRecordSize, '\xFF'); }

// Records with '|' for the field separator, and the end record.
inline std::string dataFileOf(const std::vector<std::string> &texts) {
  std::string data;
  for (const std::string &text : texts) {
    std::string r = text;
    for (char &c : r) {
      if (c == '|') c = '\x8E';
    }
    data += padRecord(r);
  }
  return data + endRecord();
}

// Records in file order with the end record, and a mark file whose display
// order is `order` as IndexWords.
inline void writeDataSet(const Scenario &scenario, const std::string &dataName, const std::string &markName,
                         const std::vector<std::string> &records, const std::vector<int> &order) {
  std::string data;
  for (const std::string &r : records) {
    data += r;
  }
  data += endRecord();
  std::string mark = word(static_cast<int>(order.size()));
  for (int w : order) {
    mark += word(w);
  }
  mark.resize(kMarkFileSize, '\0');
  scenario.writeFile(dataName, data);
  scenario.writeFile(markName, mark);
}

// The IndexWords as the mark file counts them; an entry cut off by the end
// of the file is not read.
inline std::vector<int> markWords(const std::string &markFile) {
  std::vector<int> words;
  if (markFile.size() < 2) {
    return words;
  }
  auto at = [&](size_t i) {
    return static_cast<uint8_t>(markFile[i]) | (static_cast<uint8_t>(markFile[i + 1]) << 8);
  };
  const int count = at(0);
  for (int k = 0; k < count && 2 + 2 * k + 1 < static_cast<int>(markFile.size()); ++k) {
    words.push_back(at(2 + 2 * k));
  }
  return words;
}

inline std::string recordAt(const std::string &dataFile, int recordNumber) {
  return dataFile.substr(static_cast<size_t>(recordNumber - 1) * kRecordSize, kRecordSize);
}

}  // namespace scenariofiles
