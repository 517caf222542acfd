// The mouse driver's model: pointer position in 640x200 pixels (8 per text
// cell), press counts per button since the last query, the show/hide counter.
// Backends feed it events; the program reaches it through the mouse routines
// of machine.h.
#pragma once

#include <array>
#include <cstdint>

namespace tav {

class MouseDriver {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  // --- the hardware side, fed by a backend
  void Install(int buttons) { buttons_ = buttons; }
  bool installed() const { return buttons_ > 0; }
  void MoveTo(int x, int y);
  void Press(int button);
  void Release(int button);

  // --- the driver functions
  int Reset();                                    // function 0: number of buttons, 0 without a driver
  void Show();                                    // function 1
  void Hide();                                    // function 2
  void GetPos(int& x, int& y);                    // function 3
  void SetPos(int x, int y);                      // function 4
  int TakePressCount(int button);                 // function 5
  bool ButtonDown(int button);                    // function 6
  void SetRange(int x1, int y1, int x2, int y2);  // functions 7 and 8

  // --- observation, for backends and tests
  bool visible() const { return visibility_ >= 0; }
  int visibility() const { return visibility_; }
  int x() const { return x_; }
  int y() const { return y_; }
  // Every driver function call made by the program.
  long calls() const { return calls_; }

 private:
  void Clamp();
  int buttons_ = 0;
  int x_ = kWidth / 2, y_ = kHeight / 2;
  int minX_ = 0, minY_ = 0, maxX_ = kWidth - 1, maxY_ = kHeight - 1;
  int visibility_ = -1;  // 0 shown, below 0 hidden
  std::array<int, 2> presses_{};
  std::array<bool, 2> down_{};
  long calls_ = 0;
};

}  // namespace tav
