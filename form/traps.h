// The key traps the program binds: the cursor keys are the console's keys
// 11 to 14, the rest are user keys defined at start-up.
#pragma once

namespace tav::trap {

inline constexpr int kUp = 11;
inline constexpr int kLeft = 12;
inline constexpr int kRight = 13;
inline constexpr int kDown = 14;
inline constexpr int kEnd = 15;
inline constexpr int kHome = 16;
inline constexpr int kPgUp = 17;
inline constexpr int kPgDn = 18;
inline constexpr int kAltX = 19;

// The range the program enables, holds and stops as one.
inline constexpr int kFirst = kUp;
inline constexpr int kLast = kAltX;

}  // namespace tav::trap
