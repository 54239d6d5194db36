// byte_order.h: unsigned integers stored little- or big-endian in file bytes.
//
// Each reads or writes exactly the bytes its name says, at `p`, whatever the machine's own
// order.
#pragma once

#include <cstdint>

namespace qv {

inline std::uint32_t get_le16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t get_be16(const unsigned char* p) {
  return static_cast<std::uint32_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t get_be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

inline void put_le16(char* p, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_le32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_be16(char* p, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) p[i] = static_cast<char>((v >> (8 * (1 - i))) & 0xFF);
}
inline void put_be32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

}  // namespace qv
