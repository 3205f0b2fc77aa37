#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick::baseline {

// CRC-32C (Castagnoli), as iSCSI and ext4 use it: every burst of up to 32 flipped bits is caught. crc is the
// value of the bytes before, so that a long run can be checked piece by piece.
std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc = 0);

} // namespace tarnwick::baseline
