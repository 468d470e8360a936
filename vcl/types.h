// Small value types shared by the component layer and its back ends.
#pragma once

#include <cstdint>
#include <initializer_list>

// A point in pixels: screen coordinates, or client coordinates of a window.
struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Left/Top inclusive, Right/Bottom exclusive, as on Windows.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Bounds(int Left, int Top, int Width, int Height) {
  return {Left, Top, Left + Width, Top + Height};
}

// A set of up to 32 enumeration values, in the manner of the component
// library's sets: S + e adds, S - e removes, S.Contains(e) tests.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E Item : Items) Bits |= Bit(Item);
  }
  static constexpr TSet FromBits(std::uint32_t B) {
    TSet S;
    S.Bits = B;
    return S;
  }
  constexpr std::uint32_t ToBits() const { return Bits; }
  constexpr bool Contains(E Item) const { return (Bits & Bit(Item)) != 0; }
  constexpr bool Empty() const { return Bits == 0; }
  constexpr TSet operator+(E Item) const { return FromBits(Bits | Bit(Item)); }
  constexpr TSet operator-(E Item) const { return FromBits(Bits & ~Bit(Item)); }
  constexpr TSet operator+(TSet Other) const { return FromBits(Bits | Other.Bits); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr std::uint32_t Bit(E Item) { return std::uint32_t{1} << static_cast<unsigned>(Item); }
  std::uint32_t Bits = 0;
};
