/*
 * Runs the TAV.CFG reader once on the given bytes and judges a refusal and a success by separate
 * rules, returning at the first one broken.
 */
#include "fuzz/config_read_check.h"

#include <string_view>

#include "config/config_file.h"
#include "config/config_read.h"

namespace tav::fuzz {

std::string CheckConfigRead(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ConfigReadResult r = ReadConfigBytes(bytes);
  if (!r.ok()) {
    if (r.line < 1 || r.line > 6) return "refused with line " + std::to_string(r.line);
    if (r.problem.empty()) return "refused without saying why";
    return {};
  }
  if (!r.problem.empty()) return "read, yet a problem is given: " + r.problem;
  // Comparing the whole content also catches input that was accepted but quietly normalised.
  if (ConfigFileContent(r.settings) != bytes) return "read, but the settings write other bytes";
  return {};
}

}  // namespace tav::fuzz
