#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

// Every number on the wire is little-endian.
inline void appendLe(Bytes &out, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

inline int32_t readLe32(const uint8_t *p)
{
    const uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return static_cast<int32_t>(v);
}

inline void writeLe32(uint8_t *p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

inline uint32_t floatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A fixed-width text field: the bytes of the text, cut or padded with zeros.
inline void appendText(Bytes &out, std::string_view text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// One addressed sub-record: address and size (2 bytes each), then the data.
inline void appendRecord(Bytes &out, int address, const Bytes &data)
{
    appendLe(out, static_cast<uint64_t>(address), 2);
    appendLe(out, data.size(), 2);
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace sim
