#include "host/capture.h"

#include <cstdio>

namespace {

FILE* debugConsoleFile = nullptr;
FILE* serialFile = nullptr;

bool OpenCapture(FILE** file, const std::string& path) {
  if (*file && *file != stdout) std::fclose(*file);
  *file = nullptr;
  if (path.empty()) return true;
  *file = path == "-" ? stdout : std::fopen(path.c_str(), "ab");
  return *file != nullptr;
}

void CloseCapture(FILE** file) {
  if (*file && *file != stdout) std::fclose(*file);
  if (*file == stdout) std::fflush(stdout);
  *file = nullptr;
}

}  // namespace

bool OpenDebugConsoleCapture(const std::string& path) { return OpenCapture(&debugConsoleFile, path); }
bool OpenSerialCapture(const std::string& path) { return OpenCapture(&serialFile, path); }

void CloseCaptures() {
  CloseCapture(&debugConsoleFile);
  CloseCapture(&serialFile);
}

void CaptureDebugConsoleByte(uint8_t byte) {
  if (debugConsoleFile) std::fputc(byte, debugConsoleFile);
}

void CaptureSerialByte(uint8_t byte) {
  if (serialFile) std::fputc(byte, serialFile);
}
