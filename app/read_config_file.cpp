/*
 * Reads the file under a size limit, parses the bytes only if that succeeded, and folds both
 * results into one outcome.
 */
#include "app/read_config_file.h"

#include "dos/option_file.h"

namespace tav {

ConfigFileRead ReadConfigFile(const std::string& hostPath) {
  ConfigFileRead out;
  const OptionFileRead file = ReadOptionFile(hostPath, kMaxConfigSize);
  if (file.outcome != OptionFileRead::kRead) {
    out.outcome =
        file.outcome == OptionFileRead::kMissing ? ConfigFileRead::kMissing : ConfigFileRead::kUnreadable;
    out.reason = file.reason;
    return out;
  }
  out.read = ReadConfigBytes(file.bytes);
  // A refused parse still hands its result back in out.read.
  out.outcome = out.read.ok() ? ConfigFileRead::kRead : ConfigFileRead::kRefused;
  return out;
}

}  // namespace tav
