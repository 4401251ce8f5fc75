/*
 * Walks a RIFF file's chunks after the 12-byte RIFF/WAVE header, keeps the block size read from
 * 'fmt ', and divides the 'data' chunk's declared size by it. Each chunk header gives a
 * four-character id, a little-endian size and the offset where the body starts. The walk seeks
 * from that offset past each body, so reading inside 'fmt ' does not disturb it. A short read
 * anywhere ends the walk with no answer.
 */
#include "wav_header.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace ssl_sound {

namespace {

// What writers to a stream, which cannot know the length, put in its place: arecord writes
// 0x80000000, others 0x7FFFFFFF or 0xFFFFFFFF; and 0.
constexpr std::array<std::uint32_t, 4> kPlaceholderSizes{0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

bool placeholder(std::uint32_t size) {
    return std::find(kPlaceholderSizes.begin(), kPlaceholderSizes.end(), size) != kPlaceholderSizes.end();
}
constexpr std::uint32_t kBlockAlignAt = 12; // in the 'fmt ' chunk's body

// Least significant byte first, built from the last byte down: the bytes 0x01 0x02 give 0x0201,
// which is 513.
std::uint32_t little_endian(const char *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

struct Chunk {
    std::string id;
    std::uint32_t size = 0;
    std::streamoff body = 0;
};

std::optional<Chunk> next_chunk(std::ifstream &in) {
    std::array<char, 8> header{};
    if (!in.read(header.data(), header.size())) return std::nullopt;
    return Chunk{std::string(header.data(), 4), little_endian(header.data() + 4, 4), in.tellg()};
}

std::optional<std::uint32_t> block_align(std::ifstream &in, const Chunk &fmt) {
    std::array<char, 2> bytes{};
    // The field is two bytes at offset 12, so a body shorter than 14 bytes cannot hold it.
    if (fmt.size < kBlockAlignAt + bytes.size() ||
        !in.seekg(fmt.body + kBlockAlignAt).read(bytes.data(), bytes.size()))
        return std::nullopt;
    return little_endian(bytes.data(), 2);
}

} // namespace

std::optional<std::int64_t> wav_declared_frames(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 12> riff{};
    if (!in.read(riff.data(), riff.size()) || std::string(riff.data(), 4) != "RIFF" ||
        std::string(riff.data() + 8, 4) != "WAVE")
        return std::nullopt;
    std::optional<std::uint32_t> frame_bytes;
    while (const auto chunk = next_chunk(in)) {
        // When there are several 'fmt ' chunks, the last one read before 'data' wins.
        if (chunk->id == "fmt ") frame_bytes = block_align(in, *chunk);
        if (chunk->id == "data") {
            // A 'data' chunk met before any readable 'fmt ' gives no answer. So does a block size
            // of zero, which could not be divided by.
            if (!frame_bytes || *frame_bytes == 0 || placeholder(chunk->size))
                return std::nullopt;
            // For example, 192000 declared bytes in 4-byte blocks come to 48000 frames.
            return chunk->size / *frame_bytes;
        }
        // Chunks are padded to an even length.
        in.seekg(chunk->body + chunk->size + (chunk->size & 1));
    }
    return std::nullopt;
}

} // namespace ssl_sound
