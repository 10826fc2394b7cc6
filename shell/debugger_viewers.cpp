#include "shell/debugger_viewers.h"

#include <imgui.h>

#include <cstdio>

#include "shell/debugger_viewers_draw.h"

namespace {

constexpr uint32_t kAKey = 0x41, kBKey = 0x42, kPKey = 0x50, kWKey = 0x57;

}  // namespace

ViewerChoices& Choices() {
  static ViewerChoices choices;
  return choices;
}

void DrawRow(ImDrawList* draw, float left, float top, float pixel, const ImU32* colours, int count) {
  int start = 0;
  for (int x = 1; x <= count; ++x)
    if (x == count || colours[x] != colours[start]) {
      draw->AddRectFilled(ImVec2(left + start * pixel, top), ImVec2(left + x * pixel, top + pixel), colours[start]);
      start = x;
    }
}

void Bits(const char* name, int address, uint8_t value, const char* legend) {
  char binary[9];
  for (int b = 0; b < 8; ++b) binary[b] = (value >> (7 - b)) & 1 ? '1' : '0';
  binary[8] = 0;
  if (address >= 0) ImGui::Text("%-5s %04X %02X %s  %s", name, address, value, binary, legend);
  else ImGui::Text("%-5s %02X %s  %s", name, value, binary, legend);
}

void Swatch(ImU32 colour, const char* value) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 16, at.y + 14), colour);
  ImGui::Dummy(ImVec2(16, 14));
  ImGui::SameLine();
  ImGui::Text("%s", value);
}

const MemoryRegion* RegionAt(const std::vector<MemoryRegion>& regions, uint32_t address) {
  for (const MemoryRegion& region : regions)
    if (region.address == address) return &region;
  return nullptr;
}

int HoveredCell(const ImVec2& origin, float cell, int columns, int rows) {
  if (!ImGui::IsWindowHovered()) return -1;
  const ImVec2 mouse = ImGui::GetMousePos();
  const float x = (mouse.x - origin.x) / cell, y = (mouse.y - origin.y) / cell;
  if (x < 0 || y < 0 || x >= static_cast<float>(columns) || y >= static_cast<float>(rows)) return -1;
  return static_cast<int>(y) * columns + static_cast<int>(x);
}

const char* ViewerName(Viewer viewer) {
  static const char* const kNames[] = {"tiles", "maps", "sprites", "palettes", "I/O registers"};
  return kNames[static_cast<int>(viewer)];
}

void DrawViewer(const MachineFace& face, Viewer viewer) {
  if (&face == &FaceFor(Console::GameBoy)) DrawGbViewer(face, viewer);
  else DrawSegaViewer(face, viewer);
}

bool ViewerKey(Viewer viewer, uint32_t key) {
  ViewerChoices& choices = Choices();
  if (viewer == Viewer::Maps && key == kWKey) {
    choices.windowMap = !choices.windowMap;
    return true;
  }
  if (viewer == Viewer::Maps && key == kAKey) {
    choices.attributes = !choices.attributes;
    return true;
  }
  if (viewer == Viewer::Tiles && key == kPKey) {
    ++choices.tilePalette;  // each machine takes it modulo its count
    return true;
  }
  if (viewer == Viewer::Tiles && key == kBKey) {
    choices.tileBank ^= 1;
    return true;
  }
  return false;
}
