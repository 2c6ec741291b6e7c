#include "host/headless/headless_host.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/headless/png_writer.h"
#include "host/headless/screen_text.h"
#include "host/headless/script_keys.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/serial.h"
#include "platform/video.h"

namespace {

constexpr int kExitExpectationFailed = 2;
constexpr int kExitScriptEnded = 3;
// A script that has run out during an exchange lets it finish; an exchange
// that moves nothing either way for this long (two minutes) ends the run.
constexpr uint32_t kStalledExchangeTicks = 2184;

enum class Command { Key, Type, Click, RightClick, Wait, Shot, Text, Expect, ExpectPixel, ExpectColour, OnFail };

// The meaning of a, b and c depends on the command: x and y for a click, ticks in a for a wait,
// row and column for Expect, x and y for the two pixel checks, with the colour in c. `text` is the
// typed text, the shot name or the expected text.
struct ScriptLine {
  int number = 0;
  Command command = Command::Text;
  std::vector<BiosKeystroke> keys;
  std::string text;
  int a = 0, b = 0, c = 0;
};

struct HeadlessState {
  std::vector<ScriptLine> lines;
  size_t next = 0;
  std::string shots = ".";
  std::deque<BiosKeystroke> pendingKeys;
  std::deque<std::string> pendingCharacters;  // UTF-8, one typed character each
  long waitTicks = 0;
  bool buttonDown = false;
  uint32_t lastActivity = 0;
  uint32_t stalledTicks = 0;
  // Where each passing expectation is told the moment it passes, so that a
  // run killed at any point leaves the list of what it had shown.
  std::FILE *ackLog = nullptr;
  // The index of the line after "onfail", where a failed expectation before
  // it goes on; -1 when the script has none.
  long onFail = -1;
};

HeadlessState headless;

// Splits a line at blanks. A quoted string keeps its opening quote as a mark and loses the closing
// one, so that "F1" in quotes stays different from the bare word F1. A # starts a comment only
// where a token could start: a#b is one token.
bool tokenize(const std::string &line, std::vector<std::string> *tokens, std::string *error) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '#') {
      break;
    }
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // A backslash takes the next character as it is, so \" puts a quote in the string and \n
        // gives just the letter n.
        if (c == '\\' && i < line.size()) {
          token += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          token += c;
        }
      }
      if (!closed) {
        *error = "unterminated string";
        return false;
      }
      tokens->push_back("\"" + token);
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      token += line[i++];
    }
    tokens->push_back(token);
  }
  return true;
}

bool isString(const std::string &token) { return !token.empty() && token[0] == '"'; }

bool toNumber(const std::string &token, int *value) {
  if (token.empty() || isString(token)) {
    return false;
  }
  char *end = nullptr;
  long number = std::strtol(token.c_str(), &end, 10);
  // The whole token must be digits with an optional sign: 12x stops at the x and is refused.
  if (*end != 0) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

bool parseLine(const std::vector<std::string> &tokens, ScriptLine *line, std::string *error) {
  const std::string &verb = tokens[0];
  size_t count = tokens.size();
  if (verb == "key") {
    line->command = Command::Key;
    for (size_t i = 1; i < count; ++i) {
      BiosKeystroke key;
      if (!scriptKeystroke(tokens[i].c_str(), &key)) {
        *error = "unknown key " + tokens[i];
        return false;
      }
      line->keys.push_back(key);
    }
    if (line->keys.empty()) {
      *error = "key needs at least one key name";
      return false;
    }
    return true;
  }
  if (verb == "type" && count == 2 && isString(tokens[1])) {
    line->command = Command::Type;
    line->text = tokens[1].substr(1);
    return true;
  }
  if ((verb == "click" || verb == "rclick") && count == 3 && toNumber(tokens[1], &line->a) &&
      toNumber(tokens[2], &line->b)) {
    line->command = verb == "click" ? Command::Click : Command::RightClick;
    if (line->a < 0 || line->a > 639 || line->b < 0 || line->b > 349) {
      *error = "click outside the screen";
      return false;
    }
    return true;
  }
  if (verb == "wait" && count == 2 && toNumber(tokens[1], &line->a) && line->a >= 0) {
    line->command = Command::Wait;
    return true;
  }
  if (verb == "shot" && count == 2 && !isString(tokens[1])) {
    line->command = Command::Shot;
    line->text = tokens[1];
    if (line->text.find('/') != std::string::npos || line->text.find("..") != std::string::npos) {
      *error = "a shot name is a plain file name";
      return false;
    }
    return true;
  }
  if (verb == "text" && count == 1) {
    line->command = Command::Text;
    return true;
  }
  if (verb == "onfail" && count == 1) {
    line->command = Command::OnFail;
    return true;
  }
  if ((verb == "expect" || verb == "expectpx") && count == 4 && toNumber(tokens[1], &line->a) &&
      toNumber(tokens[2], &line->b) && isString(tokens[3])) {
    line->command = verb == "expect" ? Command::Expect : Command::ExpectPixel;
    line->text = tokens[3].substr(1);
    return true;
  }
  if (verb == "expectcolour" && count == 4 && toNumber(tokens[1], &line->a) && toNumber(tokens[2], &line->b) &&
      toNumber(tokens[3], &line->c)) {
    line->command = Command::ExpectColour;
    if (line->a < 0 || line->a > 639 || line->b < 0 || line->b > 349) {
      *error = "point outside the screen";
      return false;
    }
    return true;
  }
  *error = "cannot read this line";
  return false;
}

// Cuts UTF-8 text into characters by the top bits of the lead byte. For example C3 A9: C3 >> 5 is
// 6, so two bytes are taken. A sequence cut short at the end gives the bytes that are left, since
// substr stops there.
void splitCharacters(const std::string &text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    headless.pendingCharacters.push_back(text.substr(i, length));
    i += length;
  }
}

// A prefix test: what follows the expected text on the screen line does not matter, and an empty
// expected text always matches.
bool textMatches(const std::string &actual, const std::string &expected) {
  return actual.compare(0, expected.size(), expected) == 0;
}

void writeAck(const char *format, int value);

// A failed expectation ends the run, unless an "onfail" line follows it: the
// script then goes on after that line (the fault loop's way out of whatever
// state a failure left).
void failExpectation(const ScriptLine &line, const std::string &actual) {
  std::string expected = line.command == Command::ExpectColour ? "colour " + std::to_string(line.c) : line.text;
  std::fprintf(stdout, "script line %d: expected \"%s\", found \"%s\"\n", line.number, expected.c_str(),
               actual.c_str());
  std::fputs(decodeScreen().c_str(), stdout);
  std::fflush(stdout);
  if (headless.onFail >= 0 && static_cast<long>(headless.next) < headless.onFail) {
    writeAck("failed %d\n", line.number);
    headless.next = static_cast<size_t>(headless.onFail);
    return;
  }
  hostExit(kExitExpectationFailed);
}

// One line, flushed at once: the kernel has it even if the process is
// killed the next instant.
void writeAck(const char *format, int value) {
  if (headless.ackLog != nullptr) {
    std::fprintf(headless.ackLog, format, value);
    std::fflush(headless.ackLog);
  }
}

// Runs script lines until one gives the program input or time to pass.
void runScriptLines() {
  while (headless.next < headless.lines.size()) {
    const ScriptLine &line = headless.lines[headless.next++];
    switch (line.command) {
      case Command::Key:
        headless.pendingKeys.insert(headless.pendingKeys.end(), line.keys.begin(), line.keys.end());
        return;
      case Command::Type:
        splitCharacters(line.text);
        return;
      case Command::Click:
      case Command::RightClick:
        mouseHostUpdate(line.a, 349 - line.b, line.command == Command::Click ? 1 : 2);
        headless.buttonDown = true;
        return;
      case Command::Wait:
        headless.waitTicks = line.a;
        return;
      case Command::Shot:
        if (writeScreenPng(headless.shots + "/" + line.text + ".png") != 0) {
          std::fprintf(stderr, "script line %d: cannot write %s.png in %s\n", line.number,
                       line.text.c_str(), headless.shots.c_str());
        }
        break;
      case Command::Text:
        std::fputs(decodeScreen().c_str(), stdout);
        std::fflush(stdout);
        break;
      case Command::Expect: {
        std::string actual;
        if (line.a >= 0 && line.a < 25 && line.b >= 0 && line.b < 80) {
          actual = decodeScreenLine(line.a);
          // Skip `column` characters of UTF-8.
          size_t offset = 0;
          for (int column = 0; column < line.b; ++column) {
            ++offset;
            while (offset < actual.size() && (static_cast<unsigned char>(actual[offset]) & 0xC0) == 0x80) {
              ++offset;
            }
          }
          actual = actual.substr(offset);
        }
        if (!textMatches(actual, line.text)) {
          failExpectation(line, actual);
          return;
        }
        writeAck("expect %d\n", line.number);
        break;
      }
      case Command::ExpectPixel: {
        std::string actual = decodeTextAt(line.a, line.b, utf8Length(line.text));
        if (actual != line.text) {
          failExpectation(line, actual);
          return;
        }
        writeAck("expect %d\n", line.number);
        break;
      }
      case Command::ExpectColour: {
        int colour = videoFramebuffer()[(349 - line.b) * kScreenWidth + line.a];
        if (colour != line.c) {
          failExpectation(line, "colour " + std::to_string(colour));
          return;
        }
        writeAck("expect %d\n", line.number);
        break;
      }
      case Command::OnFail:
        break;
    }
  }
}

// The order of the steps matters: a held button goes up first, then a wait runs down, then queued
// input is delivered, and only when nothing is left may the run end. A poll that is not idle, or
// finds keys still in the queue, changes nothing.
void headlessPump(bool idle) {
  if (!idle || !keyboardEmpty()) {
    return;
  }
  if (headless.buttonDown) {
    // The program has polled the keyboard since the press: the button goes up.
    int x = 0, row = 0, buttons = 0;
    // The position is read back so that the button goes up where the pointer is now. The row is
    // already counted from the top and is not turned over again.
    mouseDriverRead(&x, &row, &buttons);
    mouseHostUpdate(x, row, 0);
    headless.buttonDown = false;
    // Let the program see the button up before anything else happens, so
    // that its latch is cleared and the next click counts.
    return;
  }
  if (headless.waitTicks > 0) {
    // The wait counts only ticks the clock really made; when it refuses one, the next poll tries
    // again.
    if (clockTryAdvanceTick()) {
      --headless.waitTicks;
    }
    return;
  }
  if (headless.pendingKeys.empty() && headless.pendingCharacters.empty()) {
    runScriptLines();
  }
  if (!headless.pendingKeys.empty()) {
    // One key per empty poll, so the program handles each key before the next arrives.
    keyboardPush(headless.pendingKeys.front());
    headless.pendingKeys.pop_front();
    return;
  }
  if (!headless.pendingCharacters.empty()) {
    keyboardTypeUtf8(headless.pendingCharacters.front().c_str());
    headless.pendingCharacters.pop_front();
    return;
  }
  // The line just run pressed a button or began a wait. Returning here lets the next polls finish
  // it, even when it was the last line and the end test below would already hold.
  if (headless.buttonDown || headless.waitTicks > 0) {
    return;
  }
  if (headless.next >= headless.lines.size() && serialPortAnyOpen()) {
    // The exchange's own polls: time passes (no faster than real time on a
    // device) until the exchange ends or stalls.
    if (serialPortActivity() != headless.lastActivity) {
      // Any movement on the port starts the count again, so only an unbroken quiet spell reaches
      // the limit.
      headless.lastActivity = serialPortActivity();
      headless.stalledTicks = 0;
    }
    if (headless.stalledTicks < kStalledExchangeTicks) {
      // Polls that do not move the clock are not counted, so a program that polls quickly does not
      // use up the limit sooner.
      if (clockTryAdvanceTick()) {
        ++headless.stalledTicks;
      }
      return;
    }
  }
  if (headless.next >= headless.lines.size()) {
    // Waiting for input that no line will give: end rather than hang.
    hostExit(kExitScriptEnded);
  }
}

void headlessPresent() {}
void headlessShutdown(int exitCode) {
  std::fflush(stdout);
  writeAck("faults %d\n", dosFaultsFired());
  writeAck("exit %d\n", exitCode);
}

// Each box in the log as it shows, so that a driver knows an operation was
// told to have failed even when the next key closed the box.
void headlessNoteBox(int number) { writeAck("box %d\n", number); }

const HostOps kHeadlessOps = {headlessPump, headlessPresent, headlessShutdown, headlessNoteBox};

}  // namespace

int startHeadlessHost(const std::string &scriptPath, const std::string &shotsDirectory,
                      const std::string &ackLogPath) {
  std::ifstream file(scriptPath);
  if (!file) {
    std::fprintf(stderr, "pqdtool: cannot read the script %s\n", scriptPath.c_str());
    return -1;
  }
  headless = HeadlessState{};
  if (!shotsDirectory.empty()) {
    headless.shots = shotsDirectory;
  }
  if (!ackLogPath.empty()) {
    headless.ackLog = std::fopen(ackLogPath.c_str(), "a");
    if (headless.ackLog == nullptr) {
      std::fprintf(stderr, "pqdtool: cannot write the acknowledgement log %s\n", ackLogPath.c_str());
      return -1;
    }
  }
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    ++number;
    std::vector<std::string> tokens;
    std::string error;
    if (!tokenize(text, &tokens, &error)) {
      std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), number, error.c_str());
      return -1;
    }
    if (tokens.empty()) {
      continue;
    }
    ScriptLine line;
    line.number = number;
    if (!parseLine(tokens, &line, &error)) {
      std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), number, error.c_str());
      return -1;
    }
    if (line.command == Command::OnFail) {
      headless.onFail = static_cast<long>(headless.lines.size()) + 1;
    }
    headless.lines.push_back(line);
  }
  mouseHostSetPresent(true);
  hostInstall(&kHeadlessOps);
  return 0;
}
