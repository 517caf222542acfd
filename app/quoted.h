// How the command line's messages quote what the user gave: 'text'.
#pragma once

#include <string>
#include <string_view>

namespace tav {

inline std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace tav
