#pragma once
// Lookup of the compiled-in resources. Texts are GBK bytes without a terminator.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vistrel::res {

// The string-table text with this id, or nothing when the table has none.
std::optional<std::string_view> FindString(unsigned id);

// The bytes of RCDATA table id, padding included, or nothing when absent.
std::optional<std::span<const uint8_t>> FindRcdata(unsigned id);

} // namespace vistrel::res
