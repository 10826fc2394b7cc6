#include "shell/debugger_viewers.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWKey = 0x57, kPKey = 0x50;
bool windowMap = false;  // the Game Boy's window map in place of the background's
int segaPalette = 0;     // the Sega tiles: 0 the first 16 colours' greys, 1 the second's

const ImU32 kGreys[4] = {IM_COL32(232, 232, 232, 255), IM_COL32(160, 160, 160, 255), IM_COL32(88, 88, 88, 255),
                         IM_COL32(16, 16, 16, 255)};

bool IsGameBoy(const MachineFace& face) { return &face == &FaceFor(Console::GameBoy); }

// A row of pixels drawn as runs of one colour (a map has long runs).
void DrawRow(ImDrawList* draw, float left, float top, float pixel, const ImU32* colours, int count) {
  int start = 0;
  for (int x = 1; x <= count; ++x)
    if (x == count || colours[x] != colours[start]) {
      draw->AddRectFilled(ImVec2(left + start * pixel, top), ImVec2(left + x * pixel, top + pixel), colours[start]);
      start = x;
    }
}

// The colour number (0-3) of pixel (x, y) of the Game Boy tile at `data`.
int GbTilePixel(const MachineFace& face, uint16_t data, int x, int y) {
  const uint8_t low = face.peek(static_cast<uint16_t>(data + y * 2)),
                high = face.peek(static_cast<uint16_t>(data + y * 2 + 1));
  return ((low >> (7 - x)) & 1) | (((high >> (7 - x)) & 1) << 1);
}

// A palette register's four shades.
ImU32 Shade(uint8_t palette, int colour) { return kGreys[(palette >> (colour * 2)) & 3]; }

void DrawGbTiles(const MachineFace& face) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr int kColumns = 16, kRows = 24;
  constexpr float kPixel = 1.5f;
  const uint8_t bgp = face.peek(0xFF47);
  for (int tile = 0; tile < kColumns * kRows; ++tile) {
    const float left = origin.x + (tile % kColumns) * 9 * kPixel, top = origin.y + (tile / kColumns) * 9 * kPixel;
    for (int y = 0; y < 8; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x) row[x] = Shade(bgp, GbTilePixel(face, static_cast<uint16_t>(0x8000 + tile * 16), x, y));
      DrawRow(draw, left, top + y * kPixel, kPixel, row, 8);
    }
  }
  ImGui::Dummy(ImVec2(kColumns * 9 * kPixel, kRows * 9 * kPixel));
  ImGui::TextDisabled("8000-97FF in the background palette");
}

// The Sega VDP's tiles: 32 bytes each, four bit planes a row, in greys of
// the colour number (P: the sprite half's numbers, 16-31, as greys too).
void DrawSegaTiles(const MachineFace& face) {
  const uint8_t* vram = nullptr;
  for (const MemoryRegion& region : face.memoryRegions())
    if (region.kind == MemoryKind::VideoRam) vram = region.bytes;
  if (!vram) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr int kColumns = 32, kRows = 16;  // 512 tiles in 16 KB
  constexpr float kPixel = 1.0f;
  for (int tile = 0; tile < kColumns * kRows; ++tile) {
    const float left = origin.x + (tile % kColumns) * 9 * kPixel, top = origin.y + (tile / kColumns) * 9 * kPixel;
    for (int y = 0; y < 8; ++y) {
      const uint8_t* planes = vram + tile * 32 + y * 4;
      ImU32 row[8];
      for (int x = 0; x < 8; ++x) {
        int colour = 0;
        for (int p = 0; p < 4; ++p) colour |= ((planes[p] >> (7 - x)) & 1) << p;
        const int grey = segaPalette == 0 ? 255 - colour * 16 : 16 + colour * 15;
        row[x] = IM_COL32(grey, grey, grey, 255);
      }
      DrawRow(draw, left, top + y * kPixel, kPixel, row, 8);
    }
  }
  ImGui::Dummy(ImVec2(kColumns * 9 * kPixel, kRows * 9 * kPixel));
  ImGui::TextDisabled("colour numbers as greys, %s  P other", segaPalette == 0 ? "light to dark" : "dark to light");
}

// The background or window map, 256 x 256, with the visible area drawn:
// for the background the 160 x 144 at the scroll (round the edges), for
// the window its corner at WX - 7, WY.
void DrawGbMap(const MachineFace& face) {
  const uint8_t lcdc = face.peek(0xFF40), bgp = face.peek(0xFF47);
  const uint16_t map = (lcdc & (windowMap ? 0x40 : 0x08)) ? 0x9C00 : 0x9800;
  const bool unsignedTiles = lcdc & 0x10;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr float kPixel = 1.0f;
  for (int y = 0; y < 256; ++y) {
    ImU32 row[256];
    for (int column = 0; column < 32; ++column) {
      const uint8_t index = face.peek(static_cast<uint16_t>(map + (y / 8) * 32 + column));
      const uint16_t data = unsignedTiles ? static_cast<uint16_t>(0x8000 + index * 16)
                                          : static_cast<uint16_t>(0x9000 + static_cast<int8_t>(index) * 16);
      for (int x = 0; x < 8; ++x) row[column * 8 + x] = Shade(bgp, GbTilePixel(face, data, x, y % 8));
    }
    DrawRow(draw, origin.x, origin.y + y * kPixel, kPixel, row, 256);
  }
  const ImU32 frame = IM_COL32(255, 64, 64, 255);
  if (windowMap) {
    const int wx = face.peek(0xFF4B) - 7, wy = face.peek(0xFF4A);
    // The window's own corner is its map's (0, 0); the picture shows up to
    // 160 - WX by 144 - WY of it.
    draw->AddRect(origin, ImVec2(origin.x + (160 - wx), origin.y + (144 - wy)), frame);
  } else {
    const int scx = face.peek(0xFF43), scy = face.peek(0xFF42);
    // The visible area, cut in up to four where it goes round the map's edges.
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const int left = scx - dx * 256, top = scy - dy * 256;
        const float x0 = static_cast<float>(std::max(left, 0)), y0 = static_cast<float>(std::max(top, 0));
        const float x1 = static_cast<float>(std::min(left + 160, 256)), y1 = static_cast<float>(std::min(top + 144, 256));
        if (x1 > x0 && y1 > y0)
          draw->AddRect(ImVec2(origin.x + x0, origin.y + y0), ImVec2(origin.x + x1, origin.y + y1), frame);
      }
  }
  ImGui::Dummy(ImVec2(256, 256));
  ImGui::Text("%s map %04X  SCX %02X SCY %02X  WX %02X WY %02X  W other", windowMap ? "window" : "background", map,
              face.peek(0xFF43), face.peek(0xFF42), face.peek(0xFF4B), face.peek(0xFF4A));
}

void DrawGbSprites(const MachineFace& face) {
  uint8_t table[160];
  for (int i = 0; i < 160; ++i) table[i] = face.peek(static_cast<uint16_t>(0xFE00 + i));
  const uint8_t lcdc = face.peek(0xFF40);
  const bool tall = lcdc & 0x04;
  const uint64_t dropped = GbSpritesDropped(table, tall);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  constexpr float kZoom = 2.0f;
  int shown = 0;
  for (int n = 0; n < 40; ++n) {
    const uint8_t* s = table + n * 4;
    // Only those on the picture (a sprite is hidden by its place off it).
    if (s[0] == 0 || s[0] >= 160 || s[1] == 0 || s[1] >= 168) continue;
    if (shown % 3 != 0) ImGui::SameLine(static_cast<float>((shown % 3) * 110));
    ++shown;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const uint8_t palette = face.peek((s[3] & 0x10) ? 0xFF49 : 0xFF48);
    const int height = tall ? 16 : 8;
    for (int y = 0; y < height; ++y) {
      ImU32 row[8];
      const int line = (s[3] & 0x40) ? height - 1 - y : y;
      const uint8_t tile = tall ? static_cast<uint8_t>(s[2] & 0xFE) : s[2];
      for (int x = 0; x < 8; ++x) {
        const int column = (s[3] & 0x20) ? 7 - x : x;
        row[x] = Shade(palette, GbTilePixel(face, static_cast<uint16_t>(0x8000 + tile * 16), column, line));
      }
      DrawRow(draw, at.x, at.y + y * kZoom, kZoom, row, 8);
    }
    ImGui::Dummy(ImVec2(8 * kZoom, 16 * kZoom));
    ImGui::SameLine();
    const bool drops = (dropped >> n) & 1;
    ImGui::BeginGroup();
    ImGui::TextColored(drops ? ImVec4(1.0f, 0.5f, 0.4f, 1.0f) : ImVec4(0.9f, 0.9f, 0.9f, 1.0f), "%02d %d,%d", n,
                       s[1] - 8, s[0] - 16);
    ImGui::TextDisabled("t%02X a%02X%s", s[2], s[3], drops ? " cut" : "");
    ImGui::EndGroup();
  }
  ImGui::TextDisabled("%d of 40 on the picture, at x,y", shown);
  ImGui::TextDisabled("t tile, a attributes; red: cut by the line limit");
}

void Bits(const char* name, uint16_t address, uint8_t value, const char* bits) {
  char binary[9];
  for (int b = 0; b < 8; ++b) binary[b] = (value >> (7 - b)) & 1 ? '1' : '0';
  binary[8] = 0;
  ImGui::Text("%-5s %04X %02X %s  %s", name, address, value, binary, bits);
}

void DrawGbPalettes(const MachineFace& face) {
  const char* names[3] = {"BGP", "OBP0", "OBP1"};
  for (int p = 0; p < 3; ++p) {
    const uint8_t value = face.peek(static_cast<uint16_t>(0xFF47 + p));
    ImGui::Text("%-4s %02X", names[p], value);
    for (int colour = 0; colour < 4; ++colour) {
      ImGui::SameLine();
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 16, at.y + 14), Shade(value, colour));
      ImGui::Dummy(ImVec2(16, 14));
      ImGui::SameLine();
      ImGui::Text("%d", (value >> (colour * 2)) & 3);
    }
  }
}

struct NamedRegister {
  const char* name;
  uint16_t address;
  const char* bits;
};
constexpr NamedRegister kGbRegisters[] = {
    {"P1", 0xFF00, "-- buttons dpad | keys"}, {"SB", 0xFF01, "serial data"}, {"SC", 0xFF02, "start ... speed clock"},
    {"DIV", 0xFF04, "divider"}, {"TIMA", 0xFF05, "timer"}, {"TMA", 0xFF06, "timer reload"},
    {"TAC", 0xFF07, "----- on clock:2"}, {"IF", 0xFF0F, "--- joy serial timer stat vblank"},
    {"NR52", 0xFF26, "on --- ch4 ch3 ch2 ch1"}, {"LCDC", 0xFF40, "on wmap win tiles bgmap tall obj bg"},
    {"STAT", 0xFF41, "- lyc m2 m1 m0 ly=lyc mode:2"}, {"SCY", 0xFF42, "scroll y"}, {"SCX", 0xFF43, "scroll x"},
    {"LY", 0xFF44, "line"}, {"LYC", 0xFF45, "line compare"}, {"BGP", 0xFF47, "3 2 1 0 (2 bits each)"},
    {"OBP0", 0xFF48, "3 2 1 0"}, {"OBP1", 0xFF49, "3 2 1 0"}, {"WY", 0xFF4A, "window y"},
    {"WX", 0xFF4B, "window x + 7"}, {"KEY1", 0xFF4D, "speed ------ switch"}, {"VBK", 0xFF4F, "------- vram bank"},
    {"SVBK", 0xFF70, "----- wram bank:3"}, {"IE", 0xFFFF, "--- joy serial timer stat vblank"},
};

void DrawGbRegisters(const MachineFace& face) {
  for (const NamedRegister& r : kGbRegisters) Bits(r.name, r.address, face.peek(r.address), r.bits);
}

}  // namespace

uint64_t GbSpritesDropped(const uint8_t* table, bool tall) {
  const int height = tall ? 16 : 8;
  uint64_t dropped = 0;
  for (int line = 0; line < 144; ++line) {
    int seen = 0;
    for (int n = 0; n < 40; ++n) {
      const int top = table[n * 4] - 16;
      if (line < top || line >= top + height) continue;
      if (++seen > 10) dropped |= uint64_t{1} << n;  // the first ten in the table's order are drawn
    }
  }
  return dropped;
}

const char* ViewerName(Viewer viewer) {
  static const char* const kNames[] = {"tiles", "maps", "sprites", "palettes", "I/O registers"};
  return kNames[static_cast<int>(viewer)];
}

void DrawViewer(const MachineFace& face, Viewer viewer) {
  if (!IsGameBoy(face)) {
    if (viewer == Viewer::Tiles) DrawSegaTiles(face);
    else ImGui::TextWrapped("On this console: the tiles (the VDP's other state not yet shown).");
    return;
  }
  switch (viewer) {
    case Viewer::Tiles: DrawGbTiles(face); break;
    case Viewer::Maps: DrawGbMap(face); break;
    case Viewer::Sprites: DrawGbSprites(face); break;
    case Viewer::Palettes: DrawGbPalettes(face); break;
    case Viewer::Registers: DrawGbRegisters(face); break;
    case Viewer::Count: break;
  }
}

bool ViewerKey(Viewer viewer, uint32_t key) {
  if (viewer == Viewer::Maps && key == kWKey) {
    windowMap = !windowMap;
    return true;
  }
  if (viewer == Viewer::Tiles && key == kPKey) {
    segaPalette ^= 1;
    return true;
  }
  return false;
}
