/*
 * Keeps an array of separately allocated copies of names. The struct has no destructor, so
 * releasePieceList is what frees them, and a plain copy of a list shares its memory with the
 * first.
 */
#include "piece_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Room for at least one more name: the array of names grows by doubling.
bool makeRoom(PieceList& list) {
    if (list.count < list.capacity) {
        return true;
    }
    // Room goes 16, 32, 64 and so on, so that appending rarely copies the pointers.
    std::size_t capacity = list.capacity == 0 ? 16 : 2 * list.capacity;
    auto** names = new (std::nothrow) char*[capacity];
    if (names == nullptr) {
        return false;
    }
    std::copy(list.names, list.names + list.count, names);
    delete[] list.names;
    list.names = names;
    list.capacity = capacity;
    return true;
}

} // namespace

bool appendPieceName(PieceList& list, std::string_view name) {
    if (!makeRoom(list)) {
        return false;
    }
    auto* copy = new (std::nothrow) char[name.size() + 1];
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, name.data(), name.size());
    copy[name.size()] = '\0';
    // Counted only once the copy exists, so a failure above leaves the names as they were.
    list.names[list.count++] = copy;
    return true;
}

const char* pieceNameAt(const PieceList& list, std::int64_t n) {
    if (list.count == 0) {
        return nullptr;
    }
    auto count = static_cast<std::int64_t>(list.count);
    return list.names[std::clamp<std::int64_t>(n, 1, count) - 1];
}

std::int64_t pieceCount(const PieceList& list) {
    return static_cast<std::int64_t>(list.count);
}

void releasePieceList(PieceList& list) {
    for (std::size_t i = 0; i < list.count; ++i) {
        delete[] list.names[i];
    }
    delete[] list.names;
    // Back to null and zero, so the list can be filled or released again.
    list = PieceList{};
}
