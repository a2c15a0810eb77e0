// The hardware ids that an INF file lists, and the present device that one of them finds.
#include <string>
#include <vector>

#include "installtool/devices.h"
#include "platform/framework/text.h"
#include "platform/framework/text_file.h"

namespace padrigo {

BOOL ReadInfHardwareIds(std::vector<std::string>& ids, const std::string& infPath) {
  std::vector<std::string> lines;
  // An unreadable file adds nothing, so the result then depends only on ids the caller already had
  // in the vector.
  if (framework::ReadTextLines(infPath, lines)) {
    for (const std::string& line : lines) {
      // The upper-case copy makes the search case-blind, and trimming lets an indented ';' comment
      // line be skipped too.
      const std::string text = framework::TrimLeft(framework::UpperAscii(line));
      if (!text.empty() && text[0] == ';') continue;
      const size_t at = text.find("USB\\VID_");
      // The id runs from "USB\VID_" to the end of the line, so any text after it stays part of the
      // id.
      if (at != std::string::npos) ids.push_back(text.substr(at));
    }
  }
  return ids.empty() ? FALSE : TRUE;
}

BOOL FindDeviceFromInf(const std::string& infPath, std::string& hardwareId) {
  hardwareId.clear();
  std::vector<std::string> ids;
  if (!ReadInfHardwareIds(ids, infPath)) return FALSE;
  for (const std::string& id : ids) {
    // Each id is tried as search text. FindPresentDevice refuses ids without a VID_ and &PID_ pair
    // and clears hardwareId on every miss.
    if (FindPresentDevice(id, hardwareId)) return TRUE;
  }
  return FALSE;
}

}  // namespace padrigo
