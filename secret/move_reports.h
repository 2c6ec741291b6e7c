// What the data layer reports while an item moves between the areas.  The
// move needs to know whether anything failed on the way (a read that failed
// while an area opened leaves the area open all the same), and once the
// item has left its own area it must not show a failure for steps that only
// tidy: the move has happened.
#pragma once

#include "store/report.h"

class MoveReports {
 public:
  // From now on every report is counted, and shown as before.
  MoveReports();
  // The sink as it was; what is kept is forgotten.
  ~MoveReports();
  MoveReports(const MoveReports &) = delete;
  MoveReports &operator=(const MoveReports &) = delete;

  // Something was reported since the move began.
  bool any() const { return count_ > 0; }
  // Reports are kept instead of shown (the first one), until drop or
  // showKept.  Also an end of the program: it waits until the files say
  // what it says.
  void hold();
  // What was kept is forgotten; reports are shown again.
  void drop();
  // The first report kept is shown now; reports are shown again.
  void showKept();

 private:
  static void note(const ReportEvent &event);

  ReportSink previous_;
  MoveReports *outer_;
  int count_ = 0;
  bool holding_ = false;
  bool kept_ = false;
  ReportEvent first_{};
};
