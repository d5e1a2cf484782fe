#pragma once

#include <cstddef>

// Spare room below this is kept: a small packet's few spare cells cost less than a copy of them.
constexpr std::size_t worthSqueezingBytes = 4096;

// Gives back a container's spare room where that is worth a copy of what it holds.
template<class Storage>
void squeezeIfWorth(Storage &storage)
{
    if (std::size_t(storage.capacity() - storage.size()) * sizeof(typename Storage::value_type)
        >= worthSqueezingBytes)
        storage.shrink_to_fit();
}
