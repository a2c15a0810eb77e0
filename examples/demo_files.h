// File helpers of the demo programs: whole files in and out, and 24-bit bitmap files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace demo {

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes);
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// A 24-bit bitmap file of bottom-up BGR rows of 3 x width bytes (padded to 4 bytes in the file).
bool WriteBitmap(const std::filesystem::path& path, int32_t width, int32_t height, const uint8_t* pixels);

}  // namespace demo
