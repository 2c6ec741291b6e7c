// Feeding the editors: a list of keys and clicks that the host pump hands to
// the program one at a time, as a user would, and reading the text area back.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "host/headless/screen_text.h"
#include "host/headless/script_keys.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/itemtext.h"

namespace editor_script {

// The screen and input state an editor test starts from: graphics mode with
// the program's font, the Telephone directory's bar page 2, the cursor on.
inline void bringUpEditingScreen() {
  resetVideo();
  resetKeyboard();
  resetMouse();
  resetInput();
  resetGraphics();
  resetFrameState();
  resetSystemSettings();
  resetEditor();
  enterGraphicsMode();
  installScreenFont();
  frameState.currentMode = kModeTelephone;
  input.keyBarPage = 2;
  setTextCursorVisible(1);
}

struct Event {
  bool click = false;
  bool snapshot = false;  // the screen text is kept when the program asks for this event
  BiosKeystroke key{};
  int x = 0, y = 0;  // ScreenPoint of a click
};

struct Script {
  std::vector<Event> events;
  size_t next = 0;
  bool releasePending = false;
  int releaseX = 0, releaseRow = 0;
  int overrun = 0;  // Esc keys the pump had to give because the script ran out
  std::vector<std::string> snapshots;
  std::function<void()> atSnapshot;  // runs at every snapshot, for what screen text cannot show
};
inline Script script;

inline void pump(bool idle) {
  if (!idle || !keyboardEmpty()) {
    return;
  }
  if (script.releasePending) {
    mouseHostUpdate(script.releaseX, script.releaseRow, 0);
    script.releasePending = false;
    return;
  }
  while (script.next < script.events.size() && script.events[script.next].snapshot) {
    script.snapshots.push_back(decodeScreen());
    if (script.atSnapshot) {
      script.atSnapshot();
    }
    ++script.next;
  }
  if (script.next < script.events.size()) {
    const Event &e = script.events[script.next++];
    if (e.click) {
      script.releaseX = e.x;
      script.releaseRow = 349 - e.y;
      mouseHostUpdate(script.releaseX, script.releaseRow, 1);
      script.releasePending = true;
    } else {
      keyboardPush(e.key);
    }
    return;
  }
  // A script that forgot its last key must not hang the test.
  ++script.overrun;
  keyboardPush({0x1B, 0x01, 0});
}

inline const HostOps kOps = {pump, nullptr, nullptr};

// "<Name>" is a key of the script language (<Up>, <S-PgUp>, <F9> ...), "@x,y"
// a click at a ScreenPoint, "<snapshot>" keeps the screen text at that point;
// anything else is typed character by character.
inline void feed(const std::vector<std::string> &items) {
  script = Script{};
  for (const std::string &item : items) {
    if (item == "<snapshot>") {
      Event e;
      e.snapshot = true;
      script.events.push_back(e);
    } else if (item.size() > 2 && item.front() == '<' && item.back() == '>') {
      Event e;
      const std::string name = item.substr(1, item.size() - 2);
      EXPECT_TRUE(scriptKeystroke(name.c_str(), &e.key)) << name;
      script.events.push_back(e);
    } else if (item.size() > 1 && item.front() == '@') {
      Event e;
      e.click = true;
      std::sscanf(item.c_str() + 1, "%d,%d", &e.x, &e.y);
      script.events.push_back(e);
    } else {
      for (unsigned char c : item) {
        Event e;
        e.key = {c, 0, 0};
        script.events.push_back(e);
      }
    }
  }
  hostInstall(&kOps);
}

// Test notation for item text: '|' a field separator, '~' a line break, '+'
// the term separator; everything else stands for itself.
inline std::string encode(const std::string &notation) {
  std::string bytes;
  for (char c : notation) {
    bytes += c == '|' ? '\x8E' : c == '~' ? '\x8F' : c == '+' ? '\x8D' : c;
  }
  return bytes;
}
inline std::string decode(const uint8_t *text, int n) {
  std::string notation;
  for (int i = 0; i < n && text[i] != 0; ++i) {
    const uint8_t b = text[i];
    notation += b == 0x8E ? '|' : b == 0x8F ? '~' : b == 0x8D ? '+' : static_cast<char>(b);
  }
  return notation;
}

// `count` cells of row `row` of a screen text (decodeScreen), trailing blanks dropped.
inline std::string screenCells(const std::string &screen, int column, int row, int count) {
  size_t start = 0;
  for (int r = 0; r < row; ++r) {
    start = screen.find('\n', start) + 1;
  }
  const std::string line = screen.substr(start, screen.find('\n', start) - start);
  // Cells are UTF-8: walk them one character at a time.
  std::string out;
  int cell = 0;
  for (size_t i = 0; i < line.size();) {
    size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) length = 4; else if (lead >= 0xE0) length = 3; else if (lead >= 0xC0) length = 2;
    if (cell >= column && cell < column + count) {
      out += line.substr(i, length);
    }
    ++cell;
    i += length;
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// `count` cells of a text row as the screen shows them.
inline std::string cells(int column, int row, int count) {
  std::string shown;
  for (int k = 0; k < count; ++k) {
    shown += decodeCell(column + k, row);
  }
  return shown;
}

}  // namespace editor_script
