// The Schedule mode: its start, the loop that takes one input event after
// the other (from the field editor while an item or a search key is typed,
// else from the event reader), what each command means in the OUT and the
// IN state, and leaving the mode with its save.
#include <cstring>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "store/file_names.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "secret/secret.h"

namespace {

constexpr int kLeave = 7;

// The default data set, when the files of the base name cannot be used.
int openDefaultDataSet() {
  closeScheduleStore();
  setDataSetBaseName(kDefaultBaseName);
  return openScheduleStore();
}

void openStoreOrDefault() {
  if (openScheduleStore() != 0 && itemStore.secretSwitch == 0 &&
      std::strcmp(dataSetNames.baseName, kDefaultBaseName) != 0) {
    openDefaultDataSet();
  }
}

// The calendar gives the week panel its highlighted days; the Schedule only
// reads it, and a file that ends up holding no month goes.
void openCalendar() {
  setCalendarPath(dataSetPath(kFileCal));
  openCalendarFile();
}

void closeCalendar() {
  const bool empty = calendarFile.usable != 0 && calendarFile.count == 0;
  closeCalendarFile();
  if (empty) {
    dosDelete(calendarFile.path);
  }
}

int recomputeTodayPosition() {
  const int position = lowerBoundDate(schedule.today);
  return position < 0 ? itemStore.itemCount : position;
}

// --- what the message boxes ask of the mode ------------------------------------

void redrawAfterErrorBox() {
  // A record that cannot be read while the list is drawn again would show
  // its box again and again: one redraw at a time.
  static bool redrawing = false;
  if (redrawing) {
    return;
  }
  redrawing = true;
  if (schedule.view == kViewInput) {
    // The box's text row is the day header's row.
    drawDayHeaderText(schedule.selectedDate);
    redrawScheduleInput();
  } else {
    drawDayHeader(schedule.selectedDate);
    drawDayList(schedule.selectedDate);
    schedule.view = kViewDayList;
  }
  redrawing = false;
}

void clearEditExtent() { schedule.extent = 0; }

void startNewSearchKey() { clearInput(); }

void returnToInput(int /*box*/) { redrawScheduleInput(); }

void installMessageHooks() {
  messageHooks = MessageHooks{};
  messageHooks.redrawSchedule = redrawAfterErrorBox;
  messageHooks.clearEditExtent = clearEditExtent;
  messageHooks.returnToInput = returnToInput;
  messageHooks.startNewSearchLine = startNewSearchKey;
}

void startMode() {
  const Date kept = keptScheduleDate;
  resetScheduleMode();
  clearInput();
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  openStoreOrDefault();
  openCalendar();
  installMessageHooks();
  // In the secret area too: the SECRET icon lights beside the mode's own,
  // and closing the area hands back to the mode whose icon is lit.
  highlightModeIcon(kModeSchedule, frameState.highlightedModeIcon);
  frameState.highlightedModeIcon = kModeSchedule;
  drawScheduleFrame();
  drawPanelTitle("D  A  T  A  ");
  schedule.today = todayDate();
  schedule.selectedDate = scheduleDateKept ? kept : schedule.today;
  showSchedule();
  schedule.todayPosition = recomputeTodayPosition();
  drawKeyBarOfState(itemStore.secretSwitch);
}

void endMode() {
  closeCalendar();
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  messageHooks = MessageHooks{};
  setTextCursorVisible(0);
  keptScheduleDate = schedule.selectedDate;
  scheduleDateKept = true;
}

int leaveMode(int next) {
  if (next == kLeave && schedule.saveFailed != 0) {
    // After a failed save, leaving the program does not try again, as in
    // the card modes: a disk that keeps failing must not hold the user in
    // the mode.  Every change already went to the disk as it was made.
    closeScheduleStore();
    return next;
  }
  if (saveScheduleStore() != 0) {
    // A second failure lets another mode run.
    if (schedule.saveFailed != 0 && next != kLeave) {
      closeScheduleStore();
      return next;
    }
    schedule.saveFailed = 1;
    drawScheduleFrame();
    drawPanelTitle("D  A  T  A  ");
    showSchedule();
    schedule.view = kViewDayList;
    return 0;
  }
  closeScheduleStore();
  return next;
}

// --- events --------------------------------------------------------------------

bool editorRuns() { return schedule.view == kViewInput || schedule.view == kViewSearchKey; }

ScheduleEvent nextEvent() {
  ScheduleEvent event;
  if (editorRuns()) {
    runScheduleEditor(&event);
    return event;
  }
  event.key = waitModeEvent(&event.choice, &event.byMouse, &event.character);
  return event;
}

int obeyModeChoice(int mode) {
  if (mode == kLeave) {
    if (frameState.dataInState != 0) {
      leaveInState();
      return 0;
    }
    return leaveMode(kLeave);
  }
  if (mode == kModeSchedule) {
    return 0;
  }
  return leaveMode(mode);
}

void clearCommand() {
  if (frameState.dataInState != 0) {
    closeScheduleResults();
    clearInput();
    openInput(-1);
    return;
  }
  if (frameState.searchState != 0) {
    closeScheduleResults();
  }
  clearInput();
  if (schedule.alarmView) {
    toggleAlarmView();
  }
  schedule.currentItem = -1;
  clearListArea();
  drawPanelTitle("SEARCH FOR ?");
  schedule.view = kViewSearchKey;
}

// DATE TIME: nothing typed asks for a date, a typed hour becomes the start
// hour.
int dateTimeCommand(ScheduleEvent *event) {
  if (!inputHasText() && !inputHasTime()) {
    int dateGiven = 0;
    return enterSelectedDate(&dateGiven);
  }
  if (takeTypedHour() && runTimeEntry(1, event)) {
    return dispatchScheduleEvent(*event);
  }
  return 0;
}

int obeyCommand(int command, ScheduleEvent *event) {
  const bool in = frameState.dataInState != 0;
  switch (command) {
    case kCommandClear:
      clearCommand();
      return 0;
    case kCommandInOut:
      if (in) {
        leaveInState();
      } else {
        enterInState();
      }
      return 0;
    case kCommandSearch:
    case kCommandRandomSearch:
      if (!in || schedule.editedRecord < 0) {
        return runScheduleSearch(command);
      }
      return 0;
    case kCommandDateTime:
      return dateTimeCommand(event);
    case kCommandFunction:
      return runScheduleFunction();
    case kCommandMark:
      if (in && schedule.view == kViewInput) {
        toggleInputMark();
      }
      return 0;
    case kCommandNext:
      if (in && schedule.view == kViewInput && schedule.alarmSwitch && editAlarmTime(event)) {
        return dispatchScheduleEvent(*event);
      }
      return 0;
    case kCommandSet:
      if (in && schedule.view == kViewInput) {
        return setScheduleInput();
      }
      return 0;
    case kCommandAlarm:
      if (in && schedule.view == kViewInput) {
        toggleAlarm();
      } else if (!in && !inputPending()) {
        toggleAlarmView();
      }
      return 0;
    default:
      return 0;  // COMBINE and the rest mean nothing here
  }
}

int obeyScroll(int scroll) {
  if (scroll >= 1 && scroll <= 4) {
    if (!inputPending()) {
      moveDateByScroll(scroll);
    }
    return 0;
  }
  if (schedule.view == kViewResults) {
    moveInScheduleResults(scroll);
  } else if (schedule.view == kViewDayList) {
    scrollList(scroll);
  }
  return 0;
}

void startTyping(int character) {
  if (schedule.view == kViewResults) {
    closeScheduleResults();
  }
  if (schedule.alarmView) {
    schedule.view = kViewSearchKey;  // the list goes: no redraw in the view
    toggleAlarmView();
  }
  clearInput();
  schedule.currentItem = -1;
  openInput(character);
}

int leftKey(ScheduleEvent *event) {
  // Into the time column: from an empty line with no item current, and in
  // the IN state also from the start of a text.
  const bool in = frameState.dataInState != 0;
  if (schedule.view == kViewResults || (schedule.view == kViewDayList && schedule.currentItem >= 0)) {
    return 0;
  }
  if (!in && inputHasText()) {
    return 0;
  }
  if (schedule.view == kViewDayList) {
    clearListArea();
    openInput(-1);
  }
  if (runTimeEntry(timeEntryField(), event)) {
    return dispatchScheduleEvent(*event);
  }
  return 0;
}

}  // namespace

void enterInState() {
  toggleInIndicator();
  if (frameState.searchState != 0) {
    closeScheduleResults();
  }
  if (schedule.alarmView) {
    toggleAlarmView();
  }
  drawPanelTitle("DATA INPUT  ");
  openInput(-1);
}

void leaveInState() {
  toggleInIndicator();
  closeScheduleResults();
  schedule.alarmSwitch = 0;
  schedule.alarm = ClockTime{};
  if (schedule.loadedItem) {
    clearInput();
  }
  drawPanelTitle("D  A  T  A  ");
  drawDayHeader(schedule.selectedDate);
  if (inputPending()) {
    openInput(-1);
    schedule.view = kViewSearchKey;
    return;
  }
  clearInput();
  drawDayList(schedule.selectedDate);
  schedule.view = kViewDayList;
}

void reopenScheduleFiles() {
  if (saveScheduleStore() != 0) {
    restorePreviousBaseName();
    return;
  }
  closeScheduleStore();
  closeCalendar();
  bool loaded = openScheduleStore() == 0 && testWriteAccess() == 0;
  if (!loaded) {
    closeScheduleStore();
    restorePreviousBaseName();
    loaded = openScheduleStore() == 0 && testWriteAccess() == 0;
  }
  if (!loaded) {
    openDefaultDataSet();
  }
  openCalendar();
  schedule.todayPosition = recomputeTodayPosition();
}

int dispatchScheduleEvent(const ScheduleEvent &event) {
  ScheduleEvent next = event;
  if (event.character >= 0) {
    startTyping(event.character);
    return 0;
  }
  const MenuChoice &choice = event.choice;
  if (choice.mode != 0) {
    return obeyModeChoice(choice.mode);
  }
  if (choice.command != 0) {
    if (event.byMouse) {
      flashCommandBox(choice.command);
    }
    return obeyCommand(choice.command, &next);
  }
  if (choice.scroll != 0) {
    return obeyScroll(choice.scroll);
  }
  if (event.key == kKeyShiftF1 && systemSettings.functionKeyDisplay != 0) {
    return obeyCommand(kCommandDateTime, &next);
  }
  if (event.key == kKeyLeft) {
    return leftKey(&next);
  }
  if (event.byMouse && !inputPending()) {
    moveDateByClick(input.mousePosition);
  }
  return 0;
}

int runScheduleMode() {
  startMode();
  for (;;) {
    const ScheduleEvent event = nextEvent();
    noteInputBeforeSecret(event.key, event.choice, event.character);
    const int next = dispatchScheduleEvent(event);
    if (next != 0) {
      endMode();
      return next;
    }
  }
}
