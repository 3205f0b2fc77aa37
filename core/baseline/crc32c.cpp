/*
 * Computes CRC-32C over a byte run with slicing-by-eight tables built at compile time: the main
 * loop folds eight bytes per step through all eight tables, and a byte-at-a-time loop finishes the
 * rest. Because the running value is inverted on entry and exit, passing an earlier result as crc
 * continues the checksum across pieces.
 */
#include "core/baseline/crc32c.h"

#include <array>

namespace tarnwick::baseline {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Slicing by eight: table k gives a byte's effect k bytes further on, so eight bytes take eight look-ups.
constexpr Tables makeTables()
{
    constexpr std::uint32_t kPolynomial = 0x82F63B78; // reflected
    Tables tables {};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? kPolynomial : 0);
        tables[0][byte] = crc;
    }
    // Each later table pushes a table 0 result through one more zero byte.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint32_t load32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t size = bytes.size();
    crc = ~crc;
    for (; size >= 8; p += 8, size -= 8) {
        // load32 reads little-endian whatever the host, matching the reflected bit order; the
        // running crc folds into the first four bytes only.
        const std::uint32_t low = load32(p) ^ crc;
        const std::uint32_t high = load32(p + 4);
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    // The last 0 to 7 bytes, one look-up each.
    for (; size > 0; ++p, --size)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFF];
    return ~crc;
}

} // namespace tarnwick::baseline
