// Captures asked for on the command line: the homebrew debug console text of
// the Sega machine and the bytes a Game Boy game sends through its serial port.
#pragma once

#include <cstdint>
#include <string>

// Path "-" is standard output. An empty path switches the capture off.
bool OpenDebugConsoleCapture(const std::string& path);
bool OpenSerialCapture(const std::string& path);
void CloseCaptures();

// Called by the machines; cheap no-ops while no capture is open.
void CaptureDebugConsoleByte(uint8_t byte);
void CaptureSerialByte(uint8_t byte);
