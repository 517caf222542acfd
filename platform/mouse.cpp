/*
 * Holds pointer, button and visibility state that backend events feed and program calls read or
 * change. Both sides move the pointer through MoveTo, which keeps it within the current range.
 * Program calls count in calls_ even when they return early.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace tav {

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
}

void MouseDriver::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
  Clamp();
}

void MouseDriver::Press(int button) {
  if (button < 0 || button > 1) return;
  ++presses_[button];
  down_[button] = true;
}

void MouseDriver::Release(int button) {
  if (button < 0 || button > 1) return;
  down_[button] = false;
}

int MouseDriver::Reset() {
  ++calls_;
  if (!installed()) return 0;
  visibility_ = -1;
  minX_ = minY_ = 0;
  maxX_ = kWidth - 1;
  maxY_ = kHeight - 1;
  x_ = kWidth / 2;
  y_ = kHeight / 2;
  presses_ = {};
  return buttons_;
}

void MouseDriver::Show() {
  ++calls_;
  // Hides nest: from 0, two Hide calls give -2 and need two Show calls; extra Shows stop at 0.
  if (visibility_ < 0) ++visibility_;
}

void MouseDriver::Hide() {
  ++calls_;
  --visibility_;
}

void MouseDriver::GetPos(int& x, int& y) {
  ++calls_;
  x = x_;
  y = y_;
}

void MouseDriver::SetPos(int x, int y) {
  ++calls_;
  MoveTo(x, y);
}

int MouseDriver::TakePressCount(int button) {
  ++calls_;
  if (button < 0 || button > 1) return 0;
  int n = presses_[button];
  // Reading consumes the count, so the next query sees only later presses.
  presses_[button] = 0;
  return n;
}

bool MouseDriver::ButtonDown(int button) {
  ++calls_;
  return button >= 0 && button <= 1 && down_[button];
}

void MouseDriver::SetRange(int x1, int y1, int x2, int y2) {
  ++calls_;
  // Ordering the ends keeps min <= max, which std::clamp in Clamp requires: 700 and 100 give
  // 100..639.
  minX_ = std::clamp(std::min(x1, x2), 0, kWidth - 1);
  maxX_ = std::clamp(std::max(x1, x2), 0, kWidth - 1);
  minY_ = std::clamp(std::min(y1, y2), 0, kHeight - 1);
  maxY_ = std::clamp(std::max(y1, y2), 0, kHeight - 1);
  Clamp();
}

}  // namespace tav
