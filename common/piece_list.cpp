/*
 * Keeps one global array of name copies that the list owns. Appending makes room first, then
 * copies the name; lookup clamps the position, and release frees the copies before the array that
 * points to them.
 */
#include "piece_list.h"

#include <algorithm>
#include <cstring>
#include <new>

PieceList pieceList;

namespace {

// Room for at least one more name: the array of names grows by doubling.
bool makeRoom(PieceList& list) {
    if (list.count < list.capacity) {
        return true;
    }
    std::size_t capacity = list.capacity == 0 ? 16 : 2 * list.capacity;
    auto** names = new (std::nothrow) char*[capacity];
    if (names == nullptr) {
        return false;
    }
    // Only the pointers move, so the names themselves stay where they are.
    std::copy(list.names, list.names + list.count, names);
    delete[] list.names;
    list.names = names;
    list.capacity = capacity;
    return true;
}

} // namespace

bool appendPieceName(std::string_view name) {
    if (!makeRoom(pieceList)) {
        return false;
    }
    auto* copy = new (std::nothrow) char[name.size() + 1];
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, name.data(), name.size());
    copy[name.size()] = '\0';
    // Counted only once the copy is complete, so a failed allocation adds no name.
    pieceList.names[pieceList.count++] = copy;
    return true;
}

const char* pieceNameAt(std::int64_t n) {
    // std::clamp needs a lower bound no greater than the upper.
    if (pieceList.count == 0) {
        return nullptr;
    }
    auto count = static_cast<std::int64_t>(pieceList.count);
    // With 3 names, 0 gives the first and 9 the third.
    return pieceList.names[std::clamp<std::int64_t>(n, 1, count) - 1];
}

std::int64_t pieceCount() {
    return static_cast<std::int64_t>(pieceList.count);
}

void releasePieceList() {
    for (std::size_t i = 0; i < pieceList.count; ++i) {
        delete[] pieceList.names[i];
    }
    delete[] pieceList.names;
    pieceList = PieceList{};
}
