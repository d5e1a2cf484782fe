#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The fuzzer's bytes as text, the way each entry point receives it.
inline std::string_view bytesView(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

inline QString bytesText(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}
