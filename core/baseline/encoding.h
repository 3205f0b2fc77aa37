#pragma once

// The bytes of a baseline file: little-endian numbers, varints, names with their lengths, and the framing of its
// blocks. Internal to the baseline.

#include "core/text/date.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::baseline {

// Thrown by Reader when the bytes do not hold what they should; caught where a file is read, never further.
struct Malformed {
    std::string_view reason;
};

inline constexpr std::string_view kDamaged = "it is damaged";

// Where the encoders write: a string, or a count of the bytes that would be written.
struct StringOut {
    std::string &text;
    void put(char c) { text.push_back(c); }
    void append(std::string_view bytes) { text.append(bytes); }
};

struct CountOut {
    std::uint64_t size = 0;
    void put(char) { ++size; }
    void append(std::string_view bytes) { size += bytes.size(); }
};

template<typename Out>
void PutVarint(Out &out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.put(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.put(static_cast<char>(value));
}

// Signed numbers near zero, either side, stay short.
template<typename Out>
void PutSigned(Out &out, std::int64_t value)
{
    PutVarint(out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

template<typename Out>
void PutName(Out &out, std::string_view name)
{
    PutVarint(out, name.size());
    out.append(name);
}

template<typename Out>
void PutFile(Out &out, std::string_view name, FileTime time)
{
    PutName(out, name);
    PutSigned(out, time);
}

inline void PutFixed(std::string &out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

inline std::uint64_t Fixed(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Reads what the encoders wrote; throws Malformed at anything out of place.
class Reader
{
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_bytes.empty(); }
    std::size_t remaining() const { return m_bytes.size(); }

    std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }

    std::uint64_t varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t next = byte();
            value |= static_cast<std::uint64_t>(next & 0x7F) << shift;
            if ((next & 0x80) == 0)
                return value;
        }
        throw Malformed {kDamaged};
    }

    std::int64_t signedVarint()
    {
        const std::uint64_t value = varint();
        return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
    }

    // A number of items that follow, each taking at least one byte: no more than the bytes left.
    std::uint32_t count()
    {
        const std::uint64_t value = varint();
        if (value > m_bytes.size())
            throw Malformed {kDamaged};
        return static_cast<std::uint32_t>(value);
    }

    std::string_view name() { return take(varint()); }

    std::string_view take(std::uint64_t size)
    {
        if (size > m_bytes.size())
            throw Malformed {kDamaged};
        const std::string_view piece = m_bytes.substr(0, static_cast<std::size_t>(size));
        m_bytes.remove_prefix(static_cast<std::size_t>(size));
        return piece;
    }

private:
    std::string_view m_bytes;
};

} // namespace tarnwick::baseline
