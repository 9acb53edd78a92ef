#include "fill_pattern.h"

#include <string.h>

uint32_t NextPatternSeed(uint32_t &state) {
  // A full-period linear congruential step (Numerical Recipes' constants):
  // no seed comes back before 2^32 calls.
  state = state * 1664525u + 1013904223u;
  return state;
}

namespace {

// The pattern bytes in order, and how many there are.
struct PatternBytes {
  uint8_t Bytes[128];
  int Count;
};

PatternBytes ListPatternBytes() {
  PatternBytes list = {{}, 0};
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    if (IsPatternByte((uint8_t)byte)) list.Bytes[list.Count++] = (uint8_t)byte;
  return list;
}

}  // namespace

bool IsPatternByte(uint8_t byte) {
  return byte >= 0x80 && byte != 0xCC && byte != 0xCD && byte != 0xDD && byte != 0xFD &&
         byte != 0xFE && byte != 0xFF;
}

void FillPattern(uint8_t *bytes, int count, uint32_t seed) {
  static const PatternBytes pattern = ListPatternBytes();
  uint32_t x = seed != 0 ? seed : 0x9E3779B9u;  // xorshift stays at 0 from 0
  int previous = -1;
  for (int i = 0; i < count; ++i) {
    // xorshift32 (it never reaches 0 from a nonzero state); its top byte
    // picks a pattern byte, the next one when it would repeat its neighbour.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    int pick = (int)((x >> 24) % (uint32_t)pattern.Count);
    if (pick == previous) pick = (pick + 1) % pattern.Count;
    bytes[i] = pattern.Bytes[pick];
    previous = pick;
  }
}

int WrittenExtent(const uint8_t *placed, const uint8_t *now, int count, int elementBytes) {
  for (int end = count; end >= elementBytes; end -= elementBytes)
    if (memcmp(placed + end - elementBytes, now + end - elementBytes, elementBytes) != 0)
      return end;
  return 0;
}
