// The Game Gear's and Master System's viewers of the VDP in mode 4: the
// 512 tiles in a palette of colour RAM, the name table with the picture's
// place on it, the sprites and the eight-a-line limit, colour RAM, and the
// registers with the status flags.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/debugger_viewers.h"
#include "shell/debugger_viewers_draw.h"

namespace {

// Turns the video chip's memory and registers into one ImGui pane for each call. DrawSegaViewer
// has ReadSegaVdp fill a SegaVdpView from the face's memory blocks and passes it to the drawing
// function the viewer names. The small decoders below turn register bits into addresses and flags;
// SegaNamePixel, SegaShownArea and SegaSprites work out pixels, visible places and sprite cuts
// without drawing, and the panes paint their results. The decoders index video RAM with no bounds
// check, so they need a view for which ReadSegaVdp returned true.
constexpr int kSpritesPerLine = 8;
constexpr int kNameRows = 224;  // 28 rows of tiles

int Register(const SegaVdpView& v, int n) { return v.registers[n]; }
// Bits 1-3 choose the base in steps of 2 KB: FF gives 0E << 10 = 3800. The 28 rows of 64 bytes
// take 700 bytes, so even the highest table ends inside the 16 KB.
uint32_t NameTableBase(const SegaVdpView& v) { return (Register(v, 2) & 0x0E) << 10; }
// Steps of 256 bytes, the table's own size: FF gives 7E << 7 = 3F00, the last 256 bytes of video
// RAM.
uint32_t SpriteTableBase(const SegaVdpView& v) { return (Register(v, 5) & 0x7E) << 7; }
// Bit 2 alone counts, so the patterns start at 0000 or 2000.
uint32_t SpritePatternBase(const SegaVdpView& v) { return (Register(v, 6) & 0x04) << 11; }
int SpriteHeight(const SegaVdpView& v) { return (Register(v, 1) & 0x02) ? 16 : 8; }
bool SpriteZoom(const SegaVdpView& v) { return Register(v, 1) & 0x01; }
// Where the picture's first pixel and line are on the name table.
int HScroll(const SegaVdpView& v) { return (v.viewLeft - Register(v, 8)) & 0xFF; }
// The table wraps after 224 lines, not 256: on the Game Gear R9 = 230 gives (230 + 24) % 224 = 30.
int VScroll(const SegaVdpView& v) { return (Register(v, 9) + v.viewTop) % kNameRows; }
// The Game Gear's VDP keeps neither the column blank nor the top rows' lock.
bool HScrollLock(const SegaVdpView& v) { return !v.gameGear && (Register(v, 0) & 0x40); }
// Not masked for the Game Gear as the other two flags are; SegaShownArea's width test keeps it
// from acting there.
bool VScrollLock(const SegaVdpView& v) { return Register(v, 0) & 0x80; }
bool LeftColumnBlank(const SegaVdpView& v) { return !v.gameGear && (Register(v, 0) & 0x20); }

// The colour number (0-15) of pixel (x, y) of the pattern at `pattern`.
int PatternPixel(const uint8_t* pattern, int x, int y) {
  // Each row is four bytes, one for each bit of the colour number, lowest first, with the leftmost
  // pixel in bit 7. A row of 80 00 80 00 makes pixel 0 colour 1 + 4 = 5 and the rest 0.
  int colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((pattern[y * 4 + p] >> (7 - x)) & 1) << p;
  return colour;
}

ImU32 Colour(const SegaVdpView& v, int colour) { return Rgb(SegaColourRgb(v, colour)); }

// The tiles' palette: 0 the background's colours, 1 the sprites', 2 greys
// of the colour numbers.
constexpr int kTilePalettes = 3;
const char* const kTilePaletteNames[kTilePalettes] = {"background palette (0-15)", "sprite palette (16-31)",
                                                      "colour numbers as greys"};

void DrawTiles(const SegaVdpView& v) {
  // The Game Boy's viewer uses the same choice with up to 16 palettes, so it can be past this
  // table's end; the remainder brings it back, 5 becoming 2.
  const int choice = Choices().tilePalette % kTilePalettes;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  constexpr int kColumns = 32, kRows = 16;  // 512 tiles in 16 KB
  constexpr float kPixel = 1.0f;
  for (int tile = 0; tile < kColumns * kRows; ++tile) {
    // Nine pixels a cell: eight of tile and one of gap.
    const float left = origin.x + (tile % kColumns) * 9 * kPixel, top = origin.y + (tile / kColumns) * 9 * kPixel;
    for (int y = 0; y < 8; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x) {
        const int colour = PatternPixel(v.vram + tile * 32, x, y);
        // Colour 0 is white (255) and 15 nearly black (255 - 240 = 15), so the level never goes
        // below zero.
        const int grey = 255 - colour * 16;
        row[x] = choice == 2 ? IM_COL32(grey, grey, grey, 255) : Colour(v, colour + choice * 16);
      }
      DrawRow(draw, left, top + y * kPixel, kPixel, row, 8);
    }
  }
  const int hovered = HoveredCell(origin, 9 * kPixel, kColumns, kRows);
  // Drawing through the draw list does not move ImGui's cursor; the dummy item reserves the grid's
  // space so that the text lands below it.
  ImGui::Dummy(ImVec2(kColumns * 9 * kPixel, kRows * 9 * kPixel));
  ImGui::TextDisabled("%s  P other", kTilePaletteNames[choice]);
  if (hovered >= 0) {
    // The tile under the mouse, four times the size.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int y = 0; y < 8; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x) {
        const int colour = PatternPixel(v.vram + hovered * 32, x, y);
        row[x] = choice == 2 ? IM_COL32(255 - colour * 16, 255 - colour * 16, 255 - colour * 16, 255)
                             : Colour(v, colour + choice * 16);
      }
      DrawRow(draw, at.x, at.y + y * 4.0f, 4.0f, row, 8);
    }
    ImGui::Dummy(ImVec2(32, 32));
    ImGui::SameLine();
    const uint32_t address = static_cast<uint32_t>(hovered) * 32;
    // Sprites reach 256 patterns of 32 bytes, 2000 in all, from their base. With the base at 2000,
    // tile 105 at 20A0 is sprite pattern 05.
    const bool sprite = address >= SpritePatternBase(v) && address < SpritePatternBase(v) + 0x2000;
    ImGui::BeginGroup();
    ImGui::Text("tile %03X at %04X", hovered, address);
    if (sprite) ImGui::Text("sprite pattern %02X", (address - SpritePatternBase(v)) / 32);
    ImGui::EndGroup();
  }
}

// The name table, 256 x 224, with the picture's place drawn: outside it
// dimmed, the blanked left column tinted red.
void DrawNameTable(const SegaVdpView& v) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // One mark for each table pixel, row by row, in the same 256 x 224 layout as the loops below.
  const std::vector<uint8_t> shown = SegaShownArea(v);
  for (int y = 0; y < kNameRows; ++y) {
    ImU32 row[256];
    for (int x = 0; x < 256; ++x) {
      const ImU32 c = Colour(v, SegaNamePixel(v, x, y));
      const uint8_t s = shown[y * 256 + x];
      if (s == kSegaShown) {
        row[x] = c;
      } else {
        // Dimmed to a third outside the picture; red-tinted where the
        // column blank covers it.
        const uint32_t r = (c >> IM_COL32_R_SHIFT) & 0xFF, g = (c >> IM_COL32_G_SHIFT) & 0xFF,
                       b = (c >> IM_COL32_B_SHIFT) & 0xFF;
        row[x] = s == kSegaBlanked ? IM_COL32(128 + r / 2, g / 3, b / 3, 255) : IM_COL32(r / 3, g / 3, b / 3, 255);
      }
    }
    DrawRow(draw, origin.x, origin.y + y, 1.0f, row, 256);
  }
  // The picture's edges: where a shown pixel meets one not shown.
  const ImU32 edge = IM_COL32(255, 64, 64, 255);
  // Both coordinates wrap, so a neighbour one step outside the table is still a valid index.
  const auto isShown = [&](int x, int y) { return shown[((y + kNameRows) % kNameRows) * 256 + (x & 255)] != 0; };
  for (int y = 0; y < kNameRows; ++y)
    for (int x = 0; x < 256; ++x) {
      if (!isShown(x, y)) continue;
      const float px = origin.x + x, py = origin.y + y;
      // The table's own borders count as edges too, so a picture that goes round them is closed on
      // both sides and appears as separate pieces.
      if (x == 0 || !isShown(x - 1, y)) draw->AddLine(ImVec2(px, py), ImVec2(px, py + 1), edge);
      if (x == 255 || !isShown(x + 1, y)) draw->AddLine(ImVec2(px + 1, py), ImVec2(px + 1, py + 1), edge);
      if (y == 0 || !isShown(x, y - 1)) draw->AddLine(ImVec2(px, py), ImVec2(px + 1, py), edge);
      if (y == kNameRows - 1 || !isShown(x, y + 1)) draw->AddLine(ImVec2(px, py + 1), ImVec2(px + 1, py + 1), edge);
    }
  const int hovered = HoveredCell(origin, 8, 32, 28);
  ImGui::Dummy(ImVec2(256, kNameRows));
  ImGui::Text("names %04X  R8 %02X  R9 %02X", NameTableBase(v), Register(v, 8), Register(v, 9));
  ImGui::Text("picture from %d,%d of the table%s", HScroll(v), VScroll(v),
              (Register(v, 1) & 0x40) ? "" : " (display off)");
  char notes[160];
  std::snprintf(notes, sizeof notes, "%s%s%s%s", v.gameGear ? "the Game Gear's 160x144 of the 256x192 screen" : "256x192",
                HScrollLock(v) ? "; top 16 lines not scrolled across" : "",
                VScrollLock(v) ? "; right 8 columns not scrolled down" : "",
                LeftColumnBlank(v) ? "; left column blank (red)" : "");
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", notes);
  ImGui::PopStyleColor();
  if (hovered >= 0) {
    // Two bytes an entry and 32 entries a row, so the cell number times two is the offset, the
    // same place SegaNamePixel reads.
    const uint8_t* entry = v.vram + NameTableBase(v) + hovered * 2;
    const int word = entry[0] | (entry[1] << 8);
    ImGui::Text("%d,%d: %04X tile %03X%s%s%s%s", hovered % 32, hovered / 32, word, word & 0x1FF,
                (word & 0x200) ? " hflip" : "", (word & 0x400) ? " vflip" : "", (word & 0x800) ? " pal 1" : "",
                (word & 0x1000) ? " front" : "");
  }
}

void DrawSprites(const SegaVdpView& v) {
  const std::vector<SegaSprite> sprites = SegaSprites(v);
  const int height = SpriteHeight(v);
  const bool zoom = SpriteZoom(v);
  ImGui::Text("table %04X  patterns %04X", SpriteTableBase(v), SpritePatternBase(v));
  ImGui::Text("8x%d%s, %zu before the end mark", height, zoom ? " zoomed" : "", sprites.size());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Only the pane's magnification, smaller for tall sprites so that they stay 32 pixels high; the
  // chip's own zoom bit does not change it.
  const float kZoom = height == 16 ? 2.0f : 3.0f;
  int shown = 0;
  for (const SegaSprite& s : sprites) {
    // Skipped here but still in the list: sprites beside the picture have already taken their
    // places on the lines in SegaSprites.
    if (!s.onPicture) continue;
    if (shown % 3 != 0) ImGui::SameLine(static_cast<float>((shown % 3) * 110));
    ++shown;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const uint8_t* pattern = v.vram + SpritePatternBase(v) + s.tile * 32;
    for (int y = 0; y < height; ++y) {
      ImU32 row[8];
      for (int x = 0; x < 8; ++x) {
        const int colour = PatternPixel(pattern + (y / 8) * 32, x, y & 7);
        row[x] = colour ? Colour(v, 16 + colour) : IM_COL32(48, 48, 48, 255);  // 0 is see-through
      }
      DrawRow(draw, at.x, at.y + y * kZoom, kZoom, row, 8);
    }
    ImGui::Dummy(ImVec2(8 * kZoom, height * kZoom));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextColored(s.dropped ? ImVec4(1.0f, 0.5f, 0.4f, 1.0f) : ImVec4(0.9f, 0.9f, 0.9f, 1.0f), "%02d %d,%d",
                       s.number, s.x, s.y);
    // The first and last picture lines on which it is cut; lines between them may still show it,
    // if fewer sprites share them.
    if (s.dropped) ImGui::TextDisabled("t%02X cut %d-%d", s.tile, s.cutFrom, s.cutTo);
    else ImGui::TextDisabled("t%02X", s.tile);
    ImGui::EndGroup();
  }
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%d on the picture, at x,y in it; t its pattern; red: cut by the eight-a-line limit on those "
                     "lines of the picture",
                     shown);
  ImGui::PopStyleColor();
}

void DrawPalettes(const SegaVdpView& v) {
  for (int half = 0; half < 2; ++half) {
    ImGui::TextUnformatted(half == 0 ? "background (0-15)" : "sprites (16-31)");
    for (int n = 0; n < 16; ++n) {
      const int colour = half * 16 + n;
      char value[8];
      // Three digits for the Game Gear's 12 bits, two for the Master System's 6.
      std::snprintf(value, sizeof value, v.gameGear ? "%03X" : "%02X", SegaColourValue(v, colour));
      if (n % 4 != 0) ImGui::SameLine(static_cast<float>((n % 4) * 80));
      Swatch(Colour(v, colour), value);
    }
  }
  // The backdrop comes from the sprite half of colour RAM: R7 = 03 means colour 19.
  const int backdrop = 16 + (Register(v, 7) & 0x0F);
  ImGui::TextDisabled(v.gameGear ? "colour RAM words: ----BBBB GGGGRRRR; backdrop %d"
                                 : "colour RAM bytes: --BBGGRR; backdrop %d",
                      backdrop);
}

// The flags of registers 0 and 1 as the VDP documents name them; "-"
// where the chip here keeps nothing (mode 4 is the only mode drawn).
constexpr const char* kFlags[2] = {"VS HS LCB IE1 EC - - -", "- BLK IE0 - - - SIZE MAG"};

void DrawRegisters(const SegaVdpView& v) {
  Bits("R0", -1, v.registers[0], kFlags[0]);
  Bits("R1", -1, v.registers[1], kFlags[1]);
  char meaning[48];
  // Prints whatever `meaning` holds at the time, so the text must be written before each call;
  // registers 3 and 4 share one text on purpose of that.
  const auto line = [&](int n) { Bits(("R" + std::to_string(n)).c_str(), -1, v.registers[n], meaning); };
  std::snprintf(meaning, sizeof meaning, "names at %04X", NameTableBase(v));
  line(2);
  std::snprintf(meaning, sizeof meaning, "no effect");
  line(3);
  line(4);
  std::snprintf(meaning, sizeof meaning, "sprites at %04X", SpriteTableBase(v));
  line(5);
  std::snprintf(meaning, sizeof meaning, "patterns at %04X", SpritePatternBase(v));
  line(6);
  std::snprintf(meaning, sizeof meaning, "backdrop colour %d", 16 + (Register(v, 7) & 0x0F));
  line(7);
  std::snprintf(meaning, sizeof meaning, "scroll x");
  line(8);
  std::snprintf(meaning, sizeof meaning, "scroll y");
  line(9);
  // The register holds one less than the interval: 0 is each line, 255 each 256 lines.
  std::snprintf(meaning, sizeof meaning, "line int. each %d", Register(v, 10) + 1);
  line(10);
  Bits("STAT", -1, v.status, "F OVR COL -----");
  ImGui::Text("line counter %02X, line int. %s", v.lineCounter, v.linePending ? "pending" : "not pending");
  // A frame's lines are numbered 0-261 here; a value from 262 up stands for no line at all.
  if (v.line >= 262) ImGui::TextUnformatted("between frames");
  else ImGui::Text("on line %d", v.line);
  std::string notes = "Rebuilt from what the VDP keeps of them.";
  if (v.gameGear) notes += " The Game Gear keeps no LCB or HS.";
  if (Register(v, 0) & 0x08) notes += " EC is kept, not drawn.";
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", notes.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

// Fills the view, or returns false and leaves it untouched when a block is absent or too short.
// Video and colour RAM are pointers into the face's blocks, not copies, so the view is good only
// while those blocks stay in place; the registers and flags are copied.
bool ReadSegaVdp(const MachineFace& face, SegaVdpView* view) {
  const std::vector<MemoryRegion> regions = face.memoryRegions();
  const MemoryRegion* vram = RegionAt(regions, 0x20000);
  const MemoryRegion* cram = RegionAt(regions, kSegaColourRamRegion);
  const MemoryRegion* vdp = RegionAt(regions, kSegaVdpRegion);
  // The sizes are checked before any byte is read: the copies below take bytes 0-15 of the chip's
  // block, and tile numbers reach the whole 16 KB.
  if (!vram || !cram || !vdp || vdp->size < kSegaVdpRegionBytes || vram->size < 0x4000) return false;
  *view = SegaVdpView{};
  view->vram = vram->bytes;
  view->cram = cram->bytes;
  std::copy(vdp->bytes, vdp->bytes + 11, view->registers);
  view->status = vdp->bytes[11];
  view->lineCounter = vdp->bytes[12];
  view->linePending = vdp->bytes[13] != 0;
  // Low byte first: 06 01 is 262.
  view->line = vdp->bytes[14] | (vdp->bytes[15] << 8);
  // The machine is told by its colour RAM: 32 colours of two bytes make 64 on the Game Gear.
  view->gameGear = cram->size == 64;
  if (view->gameGear) {
    // The Game Gear shows the middle of the screen.
    view->viewLeft = 48, view->viewTop = 24, view->viewWidth = 160, view->viewHeight = 144;
  }
  return true;
}

// Returns a colour RAM index, 0-31, for a table pixel with x 0-255 and y 0-223, before any
// scrolling. For (10, 17) the entry is row 2, column 1, at offset 2 * 64 + 2 = 130. The priority
// bit plays no part.
int SegaNamePixel(const SegaVdpView& v, int x, int y) {
  const uint8_t* entry = v.vram + NameTableBase(v) + (y >> 3) * 64 + (x >> 3) * 2;
  const int word = entry[0] | (entry[1] << 8);
  // A flip mirrors the place inside the tile, so with hflip pixel 0 reads column 7.
  const int column = (word & 0x200) ? 7 - (x & 7) : x & 7, row = (word & 0x400) ? 7 - (y & 7) : y & 7;
  return PatternPixel(v.vram + (word & 0x1FF) * 32, column, row) + ((word & 0x800) ? 16 : 0);
}

// Gives 0xRRGGBB. Each channel is stretched to the full 0-255: 15 * 17 and 3 * 85 are both 255.
uint32_t SegaColourRgb(const SegaVdpView& view, int colour) {
  const uint16_t value = SegaColourValue(view, colour);
  if (view.gameGear) {
    const uint32_t r = value & 15, g = (value >> 4) & 15, b = (value >> 8) & 15;
    return (r * 17) << 16 | (g * 17) << 8 | b * 17;
  }
  const uint32_t r = value & 3, g = (value >> 2) & 3, b = (value >> 4) & 3;
  return (r * 85) << 16 | (g * 85) << 8 | b * 85;
}

uint16_t SegaColourValue(const SegaVdpView& view, int colour) {
  // Two bytes a colour, low byte first; the mask drops the four bits above blue.
  if (view.gameGear) return static_cast<uint16_t>((view.cram[2 * colour] | (view.cram[2 * colour + 1] << 8)) & 0x0FFF);
  return view.cram[colour] & 0x3F;
}

// Runs the scroll the other way: for each picture pixel it finds the table pixel shown there and
// marks it. What no picture pixel reaches stays hidden.
std::vector<uint8_t> SegaShownArea(const SegaVdpView& v) {
  std::vector<uint8_t> shown(256 * kNameRows, kSegaHidden);
  const int hScroll = HScroll(v), vScroll = VScroll(v);
  // Pixels generated a line: the picture, and a tile either side when the
  // fine scroll is not 0; the vertical lock takes from the 193rd on.
  const int count = v.viewWidth + ((hScroll & 7) ? 16 : 0);
  // The Game Gear makes at most 160 + 16 = 176 pixels a line, so the lock never takes effect
  // there.
  const bool vLock = VScrollLock(v) && count > 192;
  for (int y = 0; y < v.viewHeight; ++y) {
    // Only the first 16 lines can ignore the horizontal scroll, and the choice is made anew for
    // each line.
    const int h = (y < 16 && HScrollLock(v)) ? 0 : hScroll;
    for (int x = 0; x < v.viewWidth; ++x) {
      // The locked part starts on a tile edge, so the fine scroll moves it: with h & 7 = 3 it
      // begins at x = 189. Its rows are the picture's own, unscrolled.
      const int row = vLock && x + (h & 7) >= 192 ? y : (vScroll + y) % kNameRows;
      // The blank covers the picture's first eight columns, wherever the scroll puts them on the
      // table.
      shown[row * 256 + ((h + x) & 255)] = (x < 8 && LeftColumnBlank(v)) ? kSegaBlanked : kSegaShown;
    }
  }
  return shown;
}

// Lists the sprites in table order up to the end mark, with places relative to the picture, and
// works out which lose their place on a line. The order matters: earlier sprites take the places
// first.
std::vector<SegaSprite> SegaSprites(const SegaVdpView& v) {
  std::vector<SegaSprite> sprites;
  const uint8_t* table = v.vram + SpriteTableBase(v);
  // Zoom doubles the height: a tall sprite then covers 32 lines.
  const int height = SpriteHeight(v), onScreen = height << (SpriteZoom(v) ? 1 : 0);
  int count[256] = {};  // sprites met so far on each picture line
  for (int i = 0; i < 64; ++i) {
    // A Y of D0 ends the list; neither that entry nor later ones are returned or counted.
    if (table[i] == 0xD0) break;
    SegaSprite s;
    s.number = i;
    // The VDP takes Y + 1 as the top line, and a sprite near the bottom of
    // the 256 lines as coming in from above.
    s.y = table[i] + 1 - v.viewTop;
    // On the Master System Y = F8 gives 249, then -7, so only the last line of an 8-line sprite
    // shows. On the Game Gear it gives 225, then -31.
    if (s.y > 224) s.y -= 256;
    // The first 64 bytes are the Ys; from 128 on come pairs of X and pattern number.
    s.x = table[128 + 2 * i] - v.viewLeft;
    s.tile = static_cast<uint8_t>(height == 16 ? table[129 + 2 * i] & 0xFE : table[129 + 2 * i]);
    // Cut to the picture's lines, which also keeps the index into `count` in range. A sprite
    // wholly above or below gets first > last, and the loop does not run.
    const int first = std::max(s.y, 0), last = std::min(s.y + onScreen - 1, v.viewHeight - 1);
    // Every sprite on a line takes one of its eight places, in table order,
    // whether or not it is beside the picture.
    for (int line = first; line <= last; ++line)
      if (count[line]++ >= kSpritesPerLine) {
        // Must come before `dropped` is set: only the first cut line is kept here, while cutTo
        // moves on to the last.
        if (!s.dropped) s.cutFrom = line;
        s.dropped = true;
        s.cutTo = line;
      }
    s.onPicture = first <= last && s.x > -8 && s.x < v.viewWidth;
    sprites.push_back(s);
  }
  return sprites;
}

// The view is read afresh at each call, so the pane follows the machine's present state.
void DrawSegaViewer(const MachineFace& face, Viewer viewer) {
  SegaVdpView v;
  if (!ReadSegaVdp(face, &v)) {
    ImGui::TextUnformatted("no video chip to show");
    return;
  }
  switch (viewer) {
    case Viewer::Tiles: DrawTiles(v); break;
    case Viewer::Maps: DrawNameTable(v); break;
    case Viewer::Sprites: DrawSprites(v); break;
    case Viewer::Palettes: DrawPalettes(v); break;
    case Viewer::Registers: DrawRegisters(v); break;
    case Viewer::Count: break;
  }
}
