// The program's icon MAINICON, an .ico file, as the ARGB rows _NET_WM_ICON wants.
#include <cstdint>
#include <string>
#include <vector>

#include "backends/x11/x11.h"
#include "vcl/resources.h"

namespace x11 {

// Turns the embedded icon into width, height and one ARGB value per pixel. LoadIcon fetches the
// resource's bytes; Decode takes its offsets and sizes from the headers, then walks the pixels.
// Get16 and Get32 assemble little-endian values without checking bounds, so a caller must know
// that the bytes exist. A refusal goes through Bad, which warns and returns the false that its
// caller passes on.
static unsigned Get16(const std::string& B, std::size_t At) {
  return static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8;
}

static std::uint32_t Get32(const std::string& B, std::size_t At) {
  return Get16(B, At) | static_cast<std::uint32_t>(Get16(B, At + 2)) << 16;
}

static bool Bad(const char* Why) {
  vcl::Warn("the icon MAINICON cannot be used: %s", Why);
  return false;
}

// Reads the directory's first image: a bitmap (header, palette, colour rows
// bottom-up, then the 1-bit transparency mask) of 1, 4, 8, 24 or 32 bits.
// Out: width, height, then one 0xAARRGGBB value per pixel, top row first.
static bool Decode(const std::string& B, std::vector<unsigned long>& Out) {
  if (B.size() < 6 + 16 || Get16(B, 0) != 0 || Get16(B, 2) != 1 || Get16(B, 4) < 1)
    return Bad("not an icon file");
  // The first directory entry starts at byte 6, so its size field is at byte 14 and its offset at
  // 18.
  std::size_t Size = Get32(B, 6 + 8), At = Get32(B, 6 + 12);
  // The 40-byte minimum covers the header fields read below, the last ending at At + 36.
  if (At + Size > B.size() || Size < 40) return Bad("its first image lies outside the file");
  if (B.compare(At, 4, "\x89PNG") == 0) return Bad("PNG images are not read; store a bitmap");
  int W = static_cast<int>(Get32(B, At + 4));
  // The stored height counts colour and mask rows together: 64 means a 32-pixel icon.
  int H = static_cast<int>(Get32(B, At + 8)) / 2;
  unsigned Bits = Get16(B, At + 14);
  std::size_t HeaderSize = Get32(B, At);
  if (W <= 0 || H <= 0 || W > 256 || H > 256) return Bad("its size is not that of an icon");
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32)
    return Bad("its colour depth is not 1, 4, 8, 24 or 32 bits");
  // A stored count of zero means a full palette: 16 entries at 4 bits.
  std::size_t Colours = Bits <= 8 ? (Get32(B, At + 32) ? Get32(B, At + 32) : 1u << Bits) : 0;
  std::size_t Palette = At + HeaderSize;
  // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, so 12 bytes.
  std::size_t Stride = ((static_cast<std::size_t>(W) * Bits + 31) / 32) * 4;
  std::size_t MaskStride = ((static_cast<std::size_t>(W) + 31) / 32) * 4;
  std::size_t Pixels = Palette + Colours * 4, Mask = Pixels + Stride * static_cast<std::size_t>(H);
  if (Mask > B.size()) return Bad("its image data is cut short");
  // A mask that is cut short is ignored rather than refused.
  bool HasMask = Mask + MaskStride * static_cast<std::size_t>(H) <= B.size();
  Out = {static_cast<unsigned long>(W), static_cast<unsigned long>(H)};
  for (int Y = 0; Y < H; ++Y) {
    std::size_t Row = Pixels + Stride * static_cast<std::size_t>(H - 1 - Y);
    std::size_t MaskRow = Mask + MaskStride * static_cast<std::size_t>(H - 1 - Y);
    for (int X = 0; X < W; ++X) {
      std::uint32_t Argb;
      if (Bits <= 8) {
        std::size_t Bit = static_cast<std::size_t>(X) * Bits;
        unsigned Byte = static_cast<unsigned char>(B[Row + Bit / 8]);
        // The leftmost pixel sits in the high bits: at 4 bits, X = 1 shifts by 8 - 4 - 4 = 0 and
        // takes the low half.
        unsigned Index = (Byte >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
        if (Index >= Colours) Index = 0;
        Argb = 0xFF000000u | (Get32(B, Palette + Index * 4) & 0xFFFFFFu);
      } else {
        std::size_t P = Row + static_cast<std::size_t>(X) * (Bits / 8);
        std::uint32_t Alpha = Bits == 32 ? static_cast<unsigned char>(B[P + 3]) : 0xFFu;
        Argb = Alpha << 24 | Get16(B, P) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(B[P + 2])) << 16;
      }
      // At 32 bits the pixel's own alpha decides and the mask is not consulted.
      if (Bits != 32 && HasMask) {
        unsigned MaskByte =
            static_cast<unsigned char>(B[MaskRow + static_cast<std::size_t>(X) / 8]);
        if ((MaskByte >> (7 - X % 8)) & 1) Argb = 0;  // transparent
      }
      Out.push_back(Argb);
    }
  }
  return true;
}

std::vector<unsigned long> LoadIcon() {
  std::string Bytes;
  std::vector<unsigned long> Argb;
  if (!FindEmbeddedResource("MAINICON", Bytes))
    Bad("the program holds no such resource");
  else if (!Decode(Bytes, Argb))
    Argb.clear();
  return Argb;
}

}  // namespace x11
