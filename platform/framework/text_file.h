// The application framework's file reading: a text file line by line and a file read whole. Paths
// are the Windows forms; the store's mapping finds the host file.
#pragma once

#include <string>
#include <vector>

namespace framework {

// Every line of the file, each without its line end ("\n", or "\r\n"); false when the file cannot be
// opened or read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Every byte of the file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace framework
