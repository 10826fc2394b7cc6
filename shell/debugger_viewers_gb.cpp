// The Game Boy's viewers: tiles, the background and window maps with the
// visible area, the sprites and the ten-a-line limit, the palettes and the
// I/O registers; on the Game Boy Color the second video RAM bank, the
// colour palettes and the maps' attributes too.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/debugger_viewers.h"
#include "shell/debugger_viewers_draw.h"

namespace {

const ImU32 kGreys[4] = {IM_COL32(232, 232, 232, 255), IM_COL32(160, 160, 160, 255), IM_COL32(88, 88, 88, 255),
                         IM_COL32(16, 16, 16, 255)};

// Video RAM as the viewers read it: bank 0 (and bank 1 and the colour
// palettes on the Game Boy Color) from the face's blocks, not through the
// bank the program has selected.
struct GbVideo {
  const uint8_t* bank[2] = {nullptr, nullptr};
  const uint8_t* palettes = nullptr;  // 64 words of background palettes, then 64 of sprite palettes
  bool colour = false;
};

bool ReadGbVideo(const MachineFace& face, GbVideo* video) {
  const std::vector<MemoryRegion> regions = face.memoryRegions();
  const MemoryRegion* bank0 = RegionAt(regions, 0x8000);
  if (!bank0) return false;
  video->bank[0] = video->bank[1] = bank0->bytes;
  const MemoryRegion* bank1 = RegionAt(regions, kGbVramBank1Region);
  const MemoryRegion* palettes = RegionAt(regions, kGbPaletteRamRegion);
  if (bank1 && palettes) {
    video->bank[1] = bank1->bytes;
    video->palettes = palettes->bytes;
    video->colour = true;
  }
  return true;
}

// The colour number (0-3) of pixel (x, y) of the tile at `data` (an
// offset in a bank, 0x0000-0x17FF).
int TilePixel(const uint8_t* bank, uint16_t data, int x, int y) {
  const uint8_t low = bank[data + y * 2], high = bank[data + y * 2 + 1];
  return ((low >> (7 - x)) & 1) | (((high >> (7 - x)) & 1) << 1);
}

// Where tile `index` of a map starts in a bank: from 0x8000 unsigned, or
// from 0x9000 signed.
uint16_t TileData(uint8_t index, bool unsignedTiles) {
  return unsignedTiles ? static_cast<uint16_t>(index * 16) : static_cast<uint16_t>(0x1000 + static_cast<int8_t>(index) * 16);
}

// A palette register's four shades.
ImU32 Shade(uint8_t palette, int colour) { return kGreys[(palette >> (colour * 2)) & 3]; }

// Colour `colour` of Color palette `palette` (0-7 background, 8-15 sprites),
// as palette RAM holds it (15 bits, red lowest) and as drawn.
uint16_t ColourWord(const GbVideo& video, int palette, int colour) {
  const int at = (palette * 4 + colour) * 2;
  return static_cast<uint16_t>((video.palettes[at] | (video.palettes[at + 1] << 8)) & 0x7FFF);
}
ImU32 ColourOf(const GbVideo& video, int palette, int colour) {
  const uint16_t word = ColourWord(video, palette, colour);
  const auto level = [](int c) { return (c << 3) | (c >> 2); };
  return IM_COL32(level(word & 31), level((word >> 5) & 31), level((word >> 10) & 31), 255);
}

// The tiles' palettes: BGP, OBP0, OBP1; on the Color its 16 palettes.
int TilePaletteCount(const GbVideo& video) { return video.colour ? 16 : 3; }
std::string TilePaletteName(const GbVideo& video, int choice) {
  if (!video.colour) {
    const char* const names[3] = {"BGP", "OBP0", "OBP1"};
    return names[choice];
  }
  return std::string(choice < 8 ? "background palette " : "sprite palette ") + std::to_string(choice % 8);
}
ImU32 TileColour(const MachineFace& face, const GbVideo& video, int choice, int colour) {
  if (video.colour) return ColourOf(video, choice, colour);
  return Shade(face.peek(static_cast<uint16_t>(0xFF47 + choice)), colour);
}

void DrawTiles(const MachineFace& face, const GbVideo& video) {
  const int choice = Choices().tilePalette % TilePaletteCount(video);
  const int bankNumber = video.colour ? Choices().tileBank : 0;
  const uint8_t* bank = video.bank[bankNumber];
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr int kColumns = 16, kRows = 24;
  constexpr float kPixel = 1.5f;
  for (int tile = 0; tile < kColumns * kRows; ++tile) {
    const float left = origin.x + (tile % kColumns) * 9 * kPixel, top = origin.y + (tile / kColumns) * 9 * kPixel;
    for (int y = 0; y < 8; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x)
        row[x] = TileColour(face, video, choice, TilePixel(bank, static_cast<uint16_t>(tile * 16), x, y));
      DrawRow(draw, left, top + y * kPixel, kPixel, row, 8);
    }
  }
  const int hovered = HoveredCell(origin, 9 * kPixel, kColumns, kRows);
  ImGui::Dummy(ImVec2(kColumns * 9 * kPixel, kRows * 9 * kPixel));
  if (video.colour) ImGui::TextDisabled("bank %d 8000-97FF  B other bank", bankNumber);
  else ImGui::TextDisabled("8000-97FF");
  ImGui::TextDisabled("in %s  P other", TilePaletteName(video, choice).c_str());
  if (hovered >= 0) {
    // Its number in the maps: from 8000 for the first 256, from 9000
    // (signed) for the last 256.
    char numbers[40] = "";
    if (hovered < 128) std::snprintf(numbers, sizeof numbers, "number %02X from 8000", hovered);
    else if (hovered < 256) std::snprintf(numbers, sizeof numbers, "number %02X from 8000 or 9000", hovered);
    else std::snprintf(numbers, sizeof numbers, "number %02X from 9000", hovered - 256);
    // The tile under the mouse, four times the size, beside its place.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int y = 0; y < 8; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x)
        row[x] = TileColour(face, video, choice, TilePixel(bank, static_cast<uint16_t>(hovered * 16), x, y));
      DrawRow(draw, at.x, at.y + y * 4.0f, 4.0f, row, 8);
    }
    ImGui::Dummy(ImVec2(32, 32));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::Text("tile at %d:%04X", bankNumber, 0x8000 + hovered * 16);
    ImGui::TextUnformatted(numbers);
    ImGui::EndGroup();
  }
}

// The background or window map, 256 x 256, with the visible area drawn:
// for the background the 160 x 144 at the scroll (round the edges), for
// the window its corner at WX - 7, WY. On the Color each entry's
// attributes (bank 1 at the same place) give its palette, bank and flips;
// A tints each entry by its palette number and marks bank 1 and flips.
void DrawMap(const MachineFace& face, const GbVideo& video) {
  const bool windowMap = Choices().windowMap, attributes = video.colour && Choices().attributes;
  const uint8_t lcdc = face.peek(0xFF40), bgp = face.peek(0xFF47);
  const bool highMap = lcdc & (windowMap ? 0x40 : 0x08);
  const uint16_t map = highMap ? 0x1C00 : 0x1800;  // offsets in the bank
  const bool unsignedTiles = lcdc & 0x10;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  for (int y = 0; y < 256; ++y) {
    ImU32 row[256];
    for (int x = 0; x < 256; ++x) {
      const GbMapPixel pixel =
          GbMapPixelAt(video.bank[0], video.colour ? video.bank[1] : nullptr, highMap, unsignedTiles, x, y);
      row[x] = video.colour ? ColourOf(video, pixel.palette, pixel.colour) : Shade(bgp, pixel.colour);
    }
    DrawRow(draw, origin.x, origin.y + y, 1.0f, row, 256);
  }
  if (attributes) {
    // A hue for each palette number; bank 1 a dot, flips a bar.
    static const ImU32 kHues[8] = {IM_COL32(255, 255, 255, 70), IM_COL32(255, 80, 80, 90),  IM_COL32(80, 255, 80, 90),
                                   IM_COL32(80, 80, 255, 90),   IM_COL32(255, 255, 80, 90), IM_COL32(255, 80, 255, 90),
                                   IM_COL32(80, 255, 255, 90),  IM_COL32(255, 160, 40, 90)};
    for (int cell = 0; cell < 1024; ++cell) {
      const uint8_t attribute = video.bank[1][map + cell];
      const ImVec2 at(origin.x + (cell % 32) * 8, origin.y + (cell / 32) * 8);
      draw->AddRectFilled(at, ImVec2(at.x + 8, at.y + 8), kHues[attribute & 7]);
      if (attribute & 0x08) draw->AddRectFilled(ImVec2(at.x + 3, at.y + 3), ImVec2(at.x + 5, at.y + 5), IM_COL32_BLACK);
      if (attribute & 0x20) draw->AddLine(ImVec2(at.x, at.y + 7), ImVec2(at.x + 8, at.y + 7), IM_COL32_BLACK);
      if (attribute & 0x40) draw->AddLine(ImVec2(at.x + 7, at.y), ImVec2(at.x + 7, at.y + 8), IM_COL32_BLACK);
    }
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
  const int hovered = HoveredCell(origin, 8, 32, 32);
  ImGui::Dummy(ImVec2(256, 256));
  ImGui::Text("%s map %04X  W other", windowMap ? "window" : "background", 0x8000 + map);
  ImGui::Text("SCX %02X SCY %02X  WX %02X WY %02X", face.peek(0xFF43), face.peek(0xFF42), face.peek(0xFF4B),
              face.peek(0xFF4A));
  if (video.colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("A %s the attributes: a hue for each palette, a dot for bank 1, bars for flips",
                       attributes ? "hides" : "shows");
    ImGui::PopStyleColor();
  }
  if (hovered >= 0) {
    const uint8_t index = video.bank[0][map + hovered];
    if (video.colour) {
      const uint8_t a = video.bank[1][map + hovered];
      ImGui::Text("%04X: tile %02X attributes %02X", 0x8000 + map + hovered, index, a);
      ImGui::Text("palette %d bank %d%s%s%s", a & 7, (a >> 3) & 1, (a & 0x20) ? " hflip" : "", (a & 0x40) ? " vflip" : "",
                  (a & 0x80) ? " over sprites" : "");
    } else {
      ImGui::Text("%04X: tile %02X (data at %04X)", 0x8000 + map + hovered, index, 0x8000 + TileData(index, unsignedTiles));
    }
  }
}

void DrawSprites(const MachineFace& face, const GbVideo& video) {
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
    const uint8_t* bank = video.bank[video.colour ? (s[3] >> 3) & 1 : 0];
    const int height = tall ? 16 : 8;
    for (int y = 0; y < height; ++y) {
      ImU32 row[8];
      const int line = (s[3] & 0x40) ? height - 1 - y : y;
      const uint8_t tile = tall ? static_cast<uint8_t>(s[2] & 0xFE) : s[2];
      for (int x = 0; x < 8; ++x) {
        const int column = (s[3] & 0x20) ? 7 - x : x;
        const int colour = TilePixel(bank, static_cast<uint16_t>(tile * 16), column, line);
        row[x] = video.colour ? (colour ? ColourOf(video, 8 + (s[3] & 7), colour) : IM_COL32(48, 48, 48, 255))
                              : Shade(palette, colour);
      }
      DrawRow(draw, at.x, at.y + y * kZoom, kZoom, row, 8);
    }
    ImGui::Dummy(ImVec2(8 * kZoom, 16 * kZoom));
    ImGui::SameLine();
    const bool drops = (dropped >> n) & 1;
    ImGui::BeginGroup();
    ImGui::TextColored(drops ? ImVec4(1.0f, 0.5f, 0.4f, 1.0f) : ImVec4(0.9f, 0.9f, 0.9f, 1.0f), "%02d %d,%d", n,
                       s[1] - 8, s[0] - 16);
    if (video.colour)
      ImGui::TextDisabled("t%02X a%02X p%d b%d%s", s[2], s[3], s[3] & 7, (s[3] >> 3) & 1, drops ? " cut" : "");
    else
      ImGui::TextDisabled("t%02X a%02X%s", s[2], s[3], drops ? " cut" : "");
    ImGui::EndGroup();
  }
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%d of 40 on the picture, at x,y; %s; red: cut by the line limit", shown,
                     video.colour ? "t tile, a attributes, p palette, b bank" : "t tile, a attributes");
  ImGui::PopStyleColor();
}

void DrawPalettes(const MachineFace& face, const GbVideo& video) {
  const char* names[3] = {"BGP", "OBP0", "OBP1"};
  // The Color in its own mode draws nothing through the monochrome three.
  for (int p = 0; p < (video.colour ? 0 : 3); ++p) {
    const uint8_t value = face.peek(static_cast<uint16_t>(0xFF47 + p));
    ImGui::Text("%-4s %02X", names[p], value);
    for (int colour = 0; colour < 4; ++colour) {
      ImGui::SameLine();
      char shade[4];
      std::snprintf(shade, sizeof shade, "%d", (value >> (colour * 2)) & 3);
      Swatch(Shade(value, colour), shade);
    }
  }
  if (!video.colour) return;
  // The Color's palette RAM: 8 background and 8 sprite palettes of four
  // 15-bit colours (-BBBBBGG GGGRRRRR).
  for (int p = 0; p < 16; ++p) {
    ImGui::Text("%s%d", p < 8 ? "BG " : "OBJ", p % 8);
    for (int colour = 0; colour < 4; ++colour) {
      ImGui::SameLine(static_cast<float>(40 + colour * 70));
      char value[8];
      std::snprintf(value, sizeof value, "%04X", ColourWord(video, p, colour));
      Swatch(ColourOf(video, p, colour), value);
    }
  }
  const uint8_t bcps = face.peek(0xFF68), ocps = face.peek(0xFF6A);
  ImGui::TextDisabled("-BBBBBGG GGGRRRRR  BCPS %02X OCPS %02X", bcps, ocps);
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
// The Color's own, shown when it runs as one.
constexpr NamedRegister kColourRegisters[] = {
    {"HDMA5", 0xFF55, "hblank length/16-1:7 (read: 0 running)"}, {"BCPS", 0xFF68, "step - index:6"},
    {"BCPD", 0xFF69, "background palette byte"}, {"OCPS", 0xFF6A, "step - index:6"},
    {"OCPD", 0xFF6B, "sprite palette byte"},
};

void DrawRegisters(const MachineFace& face, const GbVideo& video) {
  for (const NamedRegister& r : kGbRegisters) Bits(r.name, r.address, face.peek(r.address), r.bits);
  if (video.colour)
    for (const NamedRegister& r : kColourRegisters) Bits(r.name, r.address, face.peek(r.address), r.bits);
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

GbMapPixel GbMapPixelAt(const uint8_t* bank0, const uint8_t* bank1, bool highMap, bool unsignedTiles, int x, int y) {
  const int cell = (highMap ? 0x1C00 : 0x1800) + (y / 8) * 32 + x / 8;
  const uint8_t attribute = bank1 ? bank1[cell] : 0;
  const int line = (attribute & 0x40) ? 7 - y % 8 : y % 8, column = (attribute & 0x20) ? 7 - x % 8 : x % 8;
  const uint8_t* data = (attribute & 0x08) ? bank1 : bank0;
  return {attribute & 7, TilePixel(data, TileData(bank0[cell], unsignedTiles), column, line)};
}

void DrawGbViewer(const MachineFace& face, Viewer viewer) {
  GbVideo video;
  if (!ReadGbVideo(face, &video)) {
    ImGui::TextUnformatted("no game to show");
    return;
  }
  switch (viewer) {
    case Viewer::Tiles: DrawTiles(face, video); break;
    case Viewer::Maps: DrawMap(face, video); break;
    case Viewer::Sprites: DrawSprites(face, video); break;
    case Viewer::Palettes: DrawPalettes(face, video); break;
    case Viewer::Registers: DrawRegisters(face, video); break;
    case Viewer::Count: break;
  }
}
