#pragma once
// Little-endian integers packed byte by byte, for index.bin and its side
// files. A struct is never written whole: the files keep one layout whatever
// the compiler's padding or the machine's byte order.
//
// Pure functions, any thread.

#include <cstdint>
#include <cstring>
#include <string>

namespace nv {

template <class T>
inline void put_le(char* out, T value) {
  using U = std::make_unsigned_t<T>;
  U v = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(v & 0xFF));
    v = static_cast<U>(v >> 8);
  }
}

template <class T>
inline void append_le(std::string& out, T value) {
  char buf[sizeof(T)];
  put_le(buf, value);
  out.append(buf, sizeof(T));
}

template <class T>
inline T get_le(const char* in) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<U>((v << 8) | static_cast<unsigned char>(in[i]));
  return static_cast<T>(v);
}

inline void put_le128(char* out, unsigned __int128 value) {
  put_le(out, static_cast<std::uint64_t>(value));
  put_le(out + 8, static_cast<std::uint64_t>(value >> 64));
}

inline unsigned __int128 get_le128(const char* in) {
  return (static_cast<unsigned __int128>(get_le<std::uint64_t>(in + 8)) << 64) | get_le<std::uint64_t>(in);
}

}  // namespace nv
