// The names of a piece list, for comparing them in tests.
#pragma once

#include "piece_list.h"

#include <string>
#include <vector>

inline std::vector<std::string> pieceNames(const PieceList& list) {
    std::vector<std::string> names;
    for (std::int64_t n = 1; n <= pieceCount(list); ++n) {
        names.emplace_back(pieceNameAt(list, n));
    }
    return names;
}
