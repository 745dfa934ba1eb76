/*
 * Makes one lost or altered piece again by XORing the parity bytes with all the other pieces, a
 * band at a time. readParityPiece loads the header first, and whyParityCannotMend then decides
 * whether a repair is possible. After that rebuildPiece appends the missing bytes while the join
 * is still running, or mendInPlace corrects a join already written. Both set up their sources
 * through startRebuild and draw bytes from nextBand, and both report the piece that could not be
 * read, with 0 for the parity piece.
 */
#include "build_repair.h"

#include "text_streams.h"

#include <algorithm>
#include <new>

namespace {

// As in split: the bytes are made a band at a time, each file read into the scratch
// buffer and XORed into the band, a band no more than the hash lanes take at once.
constexpr std::size_t parityBand = std::size_t{256} << 10;
// mendInPlace also borrows this buffer, between bands, to read the pieces it hashes or writes
// again.
constexpr std::size_t parityScratch = std::size_t{256} << 10;

// Pieces count from 1 and the sizes from 0, so `piece` must lie between 1 and the header's count;
// 0 would wrap to a huge index.
std::uint64_t sizeOf(const ParityPiece& parity, std::int64_t piece) {
    return parity.set.sizes[static_cast<std::size_t>(piece - 1)];
}

// The files XORed to make piece `piece` again: every other piece at its size in the
// header, and the parity bytes.
struct RebuildInputs {
    std::unique_ptr<ParitySource[]> sources;
    ParityInputs inputs;
    std::unique_ptr<unsigned char[]> band;
    std::int64_t piece = 0;

    RebuildInputs() = default;
    RebuildInputs(const RebuildInputs&) = delete;
    RebuildInputs& operator=(const RebuildInputs&) = delete;
    // The body runs before the members are destroyed, so the inputs are stopped while the sources
    // and the band still exist. It also runs when startRebuild gave up before starting them.
    ~RebuildInputs() { stopParityInputs(inputs); }
};

bool startRebuild(RebuildInputs& rebuild, const ParityPiece& parity, const PieceList& pieces,
                  std::int64_t piece) {
    // One slot for each piece is enough: the piece being made leaves its slot to the parity file.
    const auto count = static_cast<std::size_t>(parity.set.pieces);
    rebuild.piece = piece;
    rebuild.sources.reset(new (std::nothrow) ParitySource[count]);
    rebuild.band.reset(new (std::nothrow) unsigned char[parityBand]);
    if (rebuild.sources == nullptr || rebuild.band == nullptr) {
        return false;
    }
    std::size_t at = 0;
    for (std::int64_t j = 1; j <= parity.set.pieces; ++j) {
        if (j != piece) {
            rebuild.sources[at++] = {pieceNameAt(pieces, j), sizeOf(parity, j), 0};
        }
    }
    // The parity file must come last, since pieceOfSource knows it by that place. Its bytes begin
    // after the header, hence the offset.
    rebuild.sources[at++] = {parity.path.get(), parity.set.parityLength, parity.set.headerLength};
    return startParityInputs(rebuild.inputs, {rebuild.sources.get(), at}, parityScratch);
}

// The piece a failed source stands for: 0 for the parity piece, the last source.
std::int64_t pieceOfSource(const RebuildInputs& rebuild, std::size_t source) {
    if (source + 1 == rebuild.inputs.sources.size()) {
        return 0;
    }
    const auto j = static_cast<std::int64_t>(source) + 1;
    // Steps over the gap left by the piece being made. With 4 pieces and piece 2 rebuilt, sources
    // 0, 1 and 2 are pieces 1, 3 and 4, and source 3 is the parity file.
    return j < rebuild.piece ? j : j + 1;
}

// The next band of the piece from `offset`, at most `left` bytes; false with
// `unreadable` set when a file could not be read.
bool nextBand(RebuildInputs& rebuild, std::uint64_t offset, std::uint64_t left,
              std::span<unsigned char>& bytes, std::int64_t& unreadable) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(left, parityBand));
    bytes = {rebuild.band.get(), part};
    const std::size_t failed = xorBand(rebuild.inputs, offset, bytes);
    // xorBand gives the index of the source that failed; an index past the last source means that
    // the band is complete.
    if (failed < rebuild.inputs.sources.size()) {
        unreadable = pieceOfSource(rebuild, failed);
        return false;
    }
    return true;
}

// Adds the bytes of the file at `path`, `size` of them, to `hash`; false when it cannot
// be read whole.
bool hashFile(const char* path, std::uint64_t size, Sha256* hash, std::span<unsigned char> buffer) {
    ByteStream* file = openForReading(path);
    if (file == nullptr) {
        return false;
    }
    bool whole = true;
    // A short read counts as a failure, so a file smaller than `size` is refused. The buffer must
    // not be empty, or `done` would never advance.
    for (std::uint64_t done = 0; whole && done < size;) {
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
        whole = readStreamAt(file, buffer.first(part), done) == static_cast<long long>(part);
        if (whole) {
            addToSha256(hash, buffer.first(part));
        }
        done += part;
    }
    closeStream(file);
    return whole;
}

} // namespace

void readParityPiece(ParityPiece& parity, const char* firstPiece, const char* named,
                     std::span<unsigned char> buffer) {
    parity.named = named != nullptr;
    if (named != nullptr) {
        const std::string_view path = named;
        // The view's size leaves out the closing zero, which needs the extra byte and is written
        // by hand below.
        parity.path.reset(new (std::nothrow) char[path.size() + 1]);
        if (parity.path != nullptr) {
            std::copy(path.begin(), path.end(), parity.path.get());
            parity.path[path.size()] = '\0';
        }
    } else {
        parity.path = pathBesideFirstPiece(firstPiece, parityFileName);
    }
    if (parity.path == nullptr) {
        // Without this the state would stay Missing, and tellParityCannotMend would keep silent
        // when no path was named.
        parity.read = ParityRead::OutOfMemory;
        return;
    }
    parity.read = readParityFile(parity.path.get(), parity.set, buffer);
}

// Answers from the header alone; the parity bytes may still prove damaged when whyParityCannotMend
// reads them.
bool parityUsable(const ParityPiece& parity) {
    return parity.read == ParityRead::Ok && !parity.foreign;
}

const char* whyParityCannotMend(ParityPiece& parity, std::int64_t lost,
                                std::span<unsigned char> buffer) {
    switch (parity.read) {
    case ParityRead::Missing:
        return "RICORDA.PAR non trovato o illeggibile";
    case ParityRead::Damaged:
        return "RICORDA.PAR " CP850_E_GRAVE " danneggiato";
    case ParityRead::OutOfMemory:
        return "memoria insufficiente per RICORDA.PAR";
    case ParityRead::Ok:
        break;
    }
    if (parity.foreign) {
        return "RICORDA.PAR appartiene ad altri pezzi";
    }
    // XOR can recover one unknown only, so a piece already rebuilt uses up the repair even when
    // `lost` is 1.
    if (lost > 1 || parity.rebuilt != 0) {
        return "ricostruisce un solo pezzo, e ne mancano o sono diversi due o pi" CP850_U_GRAVE;
    }
    // Left for last because it reads the file, and done once, as the result is kept. The check
    // overwrites `buffer`, so no open stream may be using it.
    if (!parity.bytesChecked) {
        parity.bytes = checkParityBytes(parity.path.get(), parity.set, buffer);
        parity.bytesChecked = true;
    }
    if (parity.bytes == ParityBytes::HashFailed) {
        return "impossibile calcolare lo SHA-256 di RICORDA.PAR";
    }
    if (parity.bytes == ParityBytes::Damaged) {
        return "RICORDA.PAR " CP850_E_GRAVE " danneggiato";
    }
    return nullptr;
}

void tellParityCannotMend(const ParityPiece& parity, const char* why) {
    // A run with no parity piece at all says nothing of it: the texts stay those of a join
    // without one.
    if (parity.read == ParityRead::Missing && !parity.named) {
        return;
    }
    errPrintf("... RICORDA.PAR non pu" CP850_O_GRAVE " ricostruire: %s. (W10)\n", why);
}

void warnOfUnneededParity(const ParityPiece& parity) {
    // `bytes` starts as Damaged and means something only once bytesChecked is set; without that
    // test an unchecked parity piece would be called damaged.
    if (parity.read == ParityRead::Damaged ||
        (parity.bytesChecked && parity.bytes == ParityBytes::Damaged)) {
        errPrintf("... %s " CP850_E_GRAVE " danneggiato: non serve, ignorato. (W8)\n",
                  parity.path.get());
    } else if (parity.read == ParityRead::Ok && parity.foreign) {
        errPrintf("... %s appartiene ad altri pezzi: ignorato. (W9)\n", parity.path.get());
    }
}

Rebuild rebuildPiece(const ParityPiece& parity, const PieceList& pieces, std::int64_t piece,
                     std::uint64_t from, ByteStream* out, const CopyWatcher& watcher,
                     std::int64_t& unreadable) {
    RebuildInputs rebuild;
    if (!startRebuild(rebuild, parity, pieces, piece)) {
        return Rebuild::OutOfMemory;
    }
    const std::uint64_t size = sizeOf(parity, piece);
    // Bands are counted from `from`, not from the start of the piece: a 700 KiB piece that failed
    // at 100 KiB is finished by bands of 256, 256 and 88 KiB. The writes are sequential, so `out`
    // must already stand just after byte `from`.
    for (std::uint64_t offset = from; offset < size;) {
        std::span<unsigned char> bytes;
        if (!nextBand(rebuild, offset, size - offset, bytes, unreadable)) {
            return Rebuild::ReadFailed;
        }
        if (!writeBytes(out, bytes)) {
            return Rebuild::WriteFailed;
        }
        if (watcher.see != nullptr) {
            watcher.see(watcher.watcher, bytes);
        }
        offset += bytes.size();
    }
    return Rebuild::Done;
}

// Goes through the pieces in join order, because the whole hash must take the bytes in that order.
// A failure midway can leave `out` partly rewritten; the caller then keeps its count of altered
// pieces, and the new file is dropped. The digests are only computed here, and the caller compares
// them.
Rebuild mendInPlace(const ParityPiece& parity, const PieceList& pieces, std::int64_t piece,
                    std::uint64_t joinedSize, ByteStream* out, std::span<Sha256Digest, 2> digests,
                    std::int64_t& unreadable) {
    RebuildInputs rebuild;
    const OwnedSha256 pieceHash(startSha256());
    const OwnedSha256 wholeHash(startSha256());
    if (!startRebuild(rebuild, parity, pieces, piece) || pieceHash == nullptr ||
        wholeHash == nullptr) {
        return Rebuild::OutOfMemory;
    }
    // Bytes still held in the stream's buffer go out first, or they could later land on top of
    // those written at an offset.
    if (!flushStream(out)) {
        return Rebuild::WriteFailed;
    }
    // The pieces after it move when its size was wrong: they are written again.
    const bool shifted = joinedSize != sizeOf(parity, piece);
    // Where piece j begins in the mended join, by the header's sizes. With sizes 100, 50 and 100
    // and only 40 bytes joined of piece 2, piece 2 is written at 100 and piece 3 moves from 140 to
    // 150.
    std::uint64_t at = 0;
    const std::span<unsigned char> scratch = rebuild.inputs.scratch;
    for (std::int64_t j = 1; j <= parity.set.pieces; ++j) {
        const std::uint64_t size = sizeOf(parity, j);
        if (j == piece) {
            for (std::uint64_t offset = 0; offset < size;) {
                std::span<unsigned char> bytes;
                if (!nextBand(rebuild, offset, size - offset, bytes, unreadable)) {
                    return Rebuild::ReadFailed;
                }
                if (!writeStreamAt(out, bytes, at + offset)) {
                    return Rebuild::WriteFailed;
                }
                addToSha256(pieceHash.get(), bytes);
                addToSha256(wholeHash.get(), bytes);
                offset += bytes.size();
            }
        } else if (j < piece || !shifted) {
            // The bytes of this piece already stand at their place in `out`, so it is read only
            // for the whole hash.
            if (!hashFile(pieceNameAt(pieces, j), size, wholeHash.get(), scratch)) {
                unreadable = j;
                return Rebuild::ReadFailed;
            }
        } else {
            ByteStream* file = openForReading(pieceNameAt(pieces, j));
            bool whole = file != nullptr;
            for (std::uint64_t offset = 0; whole && offset < size;) {
                const auto part = static_cast<std::size_t>(
                    std::min<std::uint64_t>(size - offset, scratch.size()));
                const std::span<unsigned char> bytes = scratch.first(part);
                whole = readStreamAt(file, bytes, offset) == static_cast<long long>(part);
                if (whole && !writeStreamAt(out, bytes, at + offset)) {
                    // `file` is a plain pointer with no owner, so this early return must close it
                    // itself.
                    closeStream(file);
                    return Rebuild::WriteFailed;
                }
                if (whole) {
                    addToSha256(wholeHash.get(), bytes);
                }
                offset += part;
            }
            if (file != nullptr) {
                closeStream(file);
            }
            if (!whole) {
                unreadable = j;
                return Rebuild::ReadFailed;
            }
        }
        at += size;
    }
    // Needed when too many bytes had been joined: the old tail would otherwise remain after the
    // last piece.
    if (shifted && !setStreamSize(out, at)) {
        return Rebuild::WriteFailed;
    }
    if (!finishSha256(pieceHash.get(), digests[0]) || !finishSha256(wholeHash.get(), digests[1])) {
        return Rebuild::HashFailed;
    }
    return Rebuild::Done;
}
