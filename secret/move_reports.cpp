/*
 * Stands in for the report sink during a move, counting each report and either passing it on or
 * keeping the first.
 */
#include "secret/move_reports.h"

namespace {

// The sink is a plain function, so note finds its object here.
MoveReports *watching = nullptr;

}  // namespace

MoveReports::MoveReports() : previous_(reportSink), outer_(watching) {
  watching = this;
  reportSink = &MoveReports::note;
}

MoveReports::~MoveReports() {
  reportSink = previous_;
  watching = outer_;
}

void MoveReports::hold() { holding_ = true; }

void MoveReports::drop() {
  holding_ = false;
  kept_ = false;
}

void MoveReports::showKept() {
  // Read before drop, which clears kept_.
  const bool show = kept_;
  drop();
  if (show && previous_ != nullptr) {
    previous_(first_);
  }
}

void MoveReports::note(const ReportEvent &event) {
  MoveReports *self = watching;
  if (self == nullptr) {
    return;
  }
  // Counted even while holding, so any() stays true after drop.
  ++self->count_;
  if (self->holding_) {
    if (!self->kept_) {
      self->first_ = event;
      self->kept_ = true;
    }
    return;
  }
  if (self->previous_ != nullptr) {
    self->previous_(event);
  }
}
