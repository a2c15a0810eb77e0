/*
 * Turns the store's device files into DeviceFile records. LoadDevices lists the regular files of
 * <store>/devices, sorts their paths and reads each one whole. It hands the text to
 * ParseDeviceFile, then records the file's path so that a removal can delete that file.
 */
#include "platform/devices/device_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/store.h"

namespace platform {

namespace {

// Base 0 accepts both decimal and 0x hex, and text that is not a number gives 0.
DWORD ParseCode(const std::string& value) { return static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0)); }

}  // namespace

DeviceFile ParseDeviceFile(const std::string& text) {
  DeviceFile device;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Handles CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    // A line without a space is a key with an empty value. Unknown keys and blank lines are
    // ignored, and a repeated key other than hardware keeps its last value.
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "instance") {
      device.instanceId = value;
    } else if (key == "present") {
      // Any value but "no" counts as present, an empty value included.
      device.present = value != "no";
    } else if (key == "hardware") {
      device.hardwareIds.push_back(value);
    } else if (key == "property_error") {
      device.propertyError = ParseCode(value);
    } else if (key == "property_size") {
      // Each property_size line sets both flags, so only the last such line counts.
      device.propertyGrows = value == "grows";
      device.propertyUnterminated = value == "unterminated";
    } else if (key == "remove_error") {
      device.removeError = ParseCode(value);
    }
  }
  return device;
}

std::vector<DeviceFile> LoadDevices() {
  std::vector<DeviceFile> devices;
  const std::string root = StoreRoot();
  if (root.empty()) return devices;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // Through ec, a missing devices folder gives no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(root + "/devices", ec)) {
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be read gives empty text, and so a default device: present, with no ids.
    DeviceFile device = ParseDeviceFile(text.str());
    device.path = file.string();
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace platform
