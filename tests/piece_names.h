// The names of the piece list, for comparing them in tests.
#pragma once

#include "piece_list.h"

#include <string>
#include <vector>

inline std::vector<std::string> pieceNames() {
    std::vector<std::string> names;
    for (std::int64_t n = 1; n <= pieceCount(); ++n) {
        names.emplace_back(pieceNameAt(n));
    }
    return names;
}
