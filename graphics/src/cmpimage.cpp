// The CMP image decoder.
//
// A CMP file holds three 5-bit colour planes (blue, green, red, each bottom
// row first) and optionally an alpha plane of its own size, all coded as one
// Huffman bit stream over running differences.  The code tree is not stored:
// it is rebuilt from the 32 symbol counts in the header by a fixed pairing
// rule over 256 leaves, and only that exact rule (including how ties between
// equal counts are broken) decodes a file correctly.
#include <algorithm>
#include <array>
#include <functional>
#include <bit>
#include <cstring>
#include "jz3/imagefile.h"
#include "platform/bytes.h"

namespace {

// One node of the decoding tree, kept in the tree's pool.  Leaves carry
// their symbol (0 to 255); inner nodes carry 255 and the pool indexes of
// their two children.
struct jz3HuffmanNode {
    uint16_t symbol = 255;
    uint32_t count = 0;
    int16_t one = -1;   // taken on a 1 bit
    int16_t zero = -1;  // taken on a 0 bit

    bool isleaf() const { return one < 0; }
};

// The tree over 256 symbols: 0 to 31 get the file's counts, 32 to 255 count
// 0.  The list starts as the leaves in symbol order; repeatedly the node of
// smallest count is taken out, the last in list order among equal counts,
// and then a second one the same way; they become the 1-bit and the 0-bit
// child of a new node whose count is their 32-bit (wrapping) sum, appended at
// the end of the list; the last node left is the root.
//
// Taking nodes out keeps the others in order and new nodes go to the end, so
// list order is the order the nodes were made.  "Smallest count, last in the
// list" is then the smallest count with the highest pool index, which a heap
// finds without scanning the list.
struct huffmantree {
    std::vector<jz3HuffmanNode> nodes;  // leaves by symbol, then inner nodes as made; the root last

    explicit huffmantree(std::span<const uint32_t, 32> counts) {
        nodes.resize(256);
        std::vector<uint64_t> heap;  // count above, inverted index below: the minimum is the node to take
        heap.reserve(256);
        auto key = [](uint32_t count, size_t index) { return uint64_t(count) << 16 | (0xFFFF - index); };
        for (size_t s = 0; s < 256; ++s) {
            nodes[s].symbol = uint16_t(s);
            nodes[s].count = s < 32 ? counts[s] : 0;
            heap.push_back(key(nodes[s].count, s));
        }
        auto later = std::greater<uint64_t>();
        std::make_heap(heap.begin(), heap.end(), later);
        auto take = [&]() {
            std::pop_heap(heap.begin(), heap.end(), later);
            size_t index = 0xFFFF - (heap.back() & 0xFFFF);
            heap.pop_back();
            return index;
        };
        nodes.reserve(511);
        while (heap.size() > 1) {
            size_t first = take();
            size_t second = take();
            jz3HuffmanNode inner;
            inner.count = nodes[first].count + nodes[second].count;  // wraps at 32 bits
            inner.one = int16_t(first);
            inner.zero = int16_t(second);
            nodes.push_back(inner);
            heap.push_back(key(inner.count, nodes.size() - 1));
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    int16_t root() const { return int16_t(nodes.size() - 1); }
};

void collectcodes(const huffmantree& tree, int16_t index, std::string& prefix, std::vector<std::string>& codes) {
    const jz3HuffmanNode& n = tree.nodes[size_t(index)];
    if (n.isleaf()) {
        if (n.symbol < codes.size()) codes[n.symbol] = prefix;
        return;
    }
    prefix.push_back('1');
    collectcodes(tree, n.one, prefix, codes);
    prefix.back() = '0';
    collectcodes(tree, n.zero, prefix, codes);
    prefix.pop_back();
}

// Table-driven decoding.  The next tablebits bits of the stream select an
// entry that gives up to three whole codes found in those bits (as running
// sums of their symbols, so the values follow by one addition each), or, when
// not even one code ends within them, the inner node reached after tablebits
// bits, from which the walk goes on bit by bit.
constexpr int tablebits = 11;
constexpr unsigned tablesize = 1u << tablebits;

struct tableentry {
    uint8_t count = 0;        // whole codes in the entry's bits; 0: walk on from node
    uint8_t length = 0;       // bits of those codes together
    uint8_t firstlength = 0;  // bits of the first code alone
    uint8_t sums[3] = {};     // sums[k]: symbols 0 to k added, modulo 32
    int16_t node = -1;        // with count 0: the inner node after tablebits bits; -1: unusable code
};

struct decoder {
    huffmantree tree;
    std::array<tableentry, tablesize> table{};
    // One code per entry: its length and symbol, or the walk's node.
    struct singleentry {
        uint8_t length = 0;
        uint8_t symbol = 0;
        int16_t node = -1;
    };
    std::array<singleentry, tablesize> single{};

    void fillsingle(int16_t index, unsigned prefix, int depth) {
        const jz3HuffmanNode& n = tree.nodes[size_t(index)];
        if (n.isleaf()) {
            singleentry e;
            if (n.symbol < 32) {
                e.length = uint8_t(depth);
                e.symbol = uint8_t(n.symbol);
            }  // a leaf of symbol 32 or more: no image uses its code
            unsigned span = 1u << (tablebits - depth);
            for (unsigned i = 0; i < span; ++i) single[(prefix << (tablebits - depth)) | i] = e;
            return;
        }
        if (depth == tablebits) {
            single[prefix].node = index;
            return;
        }
        fillsingle(n.one, prefix << 1 | 1, depth + 1);
        fillsingle(n.zero, prefix << 1, depth + 1);
    }

    void filltable() {
        for (unsigned p = 0; p < tablesize; ++p) {
            tableentry& e = table[p];
            if (!single[p].length) {
                e.node = single[p].node;
                continue;
            }
            e.firstlength = single[p].length;
            unsigned sum = 0;
            int used = 0;
            while (e.count < 3) {
                // Only a code whose bits all lie within this entry's bits counts.
                const singleentry& c = single[(p << used) & (tablesize - 1)];
                if (!c.length || used + c.length > tablebits) break;
                sum = (sum + c.symbol) & 31;
                e.sums[e.count++] = uint8_t(sum);
                used += c.length;
            }
            e.length = uint8_t(used);
        }
    }

    explicit decoder(std::span<const uint32_t, 32> counts) : tree(counts) {
        fillsingle(tree.root(), 0, 0);
        filltable();
    }
};

// Reads bits from the most significant bit of each byte to the least.  The
// buffer holds count valid bits at its top; below them it may hold copies of
// the bits that follow (the eight-byte refill puts the same bits there again).
struct bitreader {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t buffer = 0;
    int count = 0;

    void refill() {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);  // first byte at the top
            buffer |= word >> count;
            p += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56 && p < end) {
            buffer |= uint64_t(*p++) << (56 - count);
            count += 8;
        }
    }
};

}  // namespace

std::vector<std::string> cmpcodes(std::span<const uint32_t, 32> counts) {
    std::vector<std::string> codes(32);
    huffmantree tree(counts);
    std::string prefix;
    collectcodes(tree, tree.root(), prefix, codes);
    return codes;
}

int decodecmp(std::span<const uint8_t> file, int format, jz3CmpImage& out) {
    out = jz3CmpImage{};
    plat::ByteReader in(file);
    uint16_t width = 0, height = 0, alphawidth = 0, alphaheight = 0;
    uint8_t alphaflag = 0;
    in.u16(width);
    in.u16(height);
    in.u8(alphaflag);
    const bool hasalpha = alphaflag != 0;
    if (hasalpha) {
        in.u16(alphawidth);
        in.u16(alphaheight);
    }
    std::array<uint32_t, 32> counts{};
    for (uint32_t& count : counts) in.u32(count);
    uint32_t datalength = 0;
    in.u32(datalength);
    if (!in.ok() || in.left() < datalength) return 0;  // shorter than the header claims
    const uint8_t* data = in.pos();

    const uint64_t colourvalues = uint64_t(width) * height;
    const uint64_t alphavalues = hasalpha ? uint64_t(alphawidth) * alphaheight : 0;
    const uint64_t total = colourvalues * 3 + alphavalues;
    // Every code is at least one bit long, so data this short cannot hold the
    // image; checking first keeps a lying header from sizing the buffers.
    if (total > uint64_t(datalength) * 8) return 0;

    // Three spare bytes: a table entry writes up to three values at once.
    std::vector<uint8_t> values(static_cast<size_t>(total) + 3);
    const size_t n = static_cast<size_t>(total);
    decoder dec(counts);
    bitreader bits{data, data + datalength};
    const int64_t totalbits = int64_t(datalength) * 8;
    int64_t consumed = 0;
    unsigned running = 0;
    size_t i = 0;
    while (i < n) {
        bits.refill();
        const tableentry& e = dec.table[size_t(bits.buffer >> (64 - tablebits))];
        if (e.count && n - i >= e.count && consumed + e.length <= totalbits) {
            bits.buffer <<= e.length;
            bits.count -= e.length;
            consumed += e.length;
            values[i] = uint8_t((running + e.sums[0]) & 31);
            values[i + 1] = uint8_t((running + e.sums[1]) & 31);
            values[i + 2] = uint8_t((running + e.sums[2]) & 31);
            running = values[i + e.count - 1];
            i += e.count;
            continue;
        }
        unsigned symbol;
        if (e.count) {
            // One code at a time near the end of the image or of the data.
            if (consumed + e.firstlength > totalbits) return 0;  // the data ends inside the code
            bits.buffer <<= e.firstlength;
            bits.count -= e.firstlength;
            consumed += e.firstlength;
            symbol = e.sums[0];
        } else {
            if (e.node < 0) return 0;  // a code that no image uses
            if (consumed + tablebits > totalbits) return 0;
            bits.buffer <<= tablebits;
            bits.count -= tablebits;
            consumed += tablebits;
            int16_t node = e.node;
            for (;;) {
                const jz3HuffmanNode& fn = dec.tree.nodes[size_t(node)];
                if (fn.isleaf()) {
                    if (fn.symbol >= 32) return 0;
                    symbol = fn.symbol;
                    break;
                }
                if (consumed >= totalbits) return 0;
                if (bits.count == 0) bits.refill();
                node = (bits.buffer >> 63) ? fn.one : fn.zero;
                bits.buffer <<= 1;
                --bits.count;
                ++consumed;
            }
        }
        running = (running + symbol) & 31;
        values[i++] = uint8_t(running);
    }

    out.width = int(width);
    out.height = int(height);
    out.pixels.resize(size_t(colourvalues));
    const uint8_t* blue = values.data();
    const uint8_t* green = blue + colourvalues;
    const uint8_t* red = green + colourvalues;
    // The planes hold the rows bottom first; texture row y is plane row
    // height - 1 - y.
    for (uint32_t y = 0; y < height; ++y) {
        size_t src = size_t(height - 1 - y) * width;
        uint16_t* dst = out.pixels.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            dst[x] = jz3pack555(format, red[src + x], green[src + x], blue[src + x]);
    }
    if (hasalpha) {
        out.hasalpha = 1;
        out.alphawidth = int(alphawidth);
        out.alphaheight = int(alphaheight);
        out.alpha.assign(values.begin() + ptrdiff_t(colourvalues * 3), values.begin() + ptrdiff_t(n));
    }
    return 1;
}
