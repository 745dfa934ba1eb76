#include "piece_list.h"

#include <new>
#include <stdexcept>

PieceList pieceList;

bool appendPieceName(std::string_view name) {
    try {
        pieceList.names.emplace_back(name);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

const char* pieceNameAt(std::int64_t n) {
    const auto& names = pieceList.names;
    if (names.empty()) {
        return nullptr;
    }
    if (n < 1) {
        n = 1;
    }
    auto count = static_cast<std::int64_t>(names.size());
    if (n > count) {
        n = count;
    }
    return names[static_cast<std::size_t>(n - 1)].c_str();
}

std::int64_t pieceCount() {
    return static_cast<std::int64_t>(pieceList.names.size());
}

void releasePieceList() {
    pieceList.names.clear();
    pieceList.names.shrink_to_fit();
}
