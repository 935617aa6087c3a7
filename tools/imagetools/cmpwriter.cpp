// CMP encoder.  The code tree is rebuilt here by the format's pairing rule:
// 256 leaves (symbols 0 to 31 with their counts, 32 to 255 with count 0);
// repeatedly the node of smallest count is taken, the last one in the list
// among equals, twice; the first becomes the 1-bit child of a new node whose
// count is the 32-bit wrapping sum, appended at the end of the list.
#include <cstddef>
#include "imagetools/imagetools.h"

namespace tqimg {
namespace {

struct node {
    uint32_t count = 0;
    int symbol = -1;  // leaves
    int one = -1, zero = -1;
};

// Codes of all 256 symbols as bit strings.
std::vector<std::string> allcodes(const std::array<uint32_t, 32>& counts) {
    std::vector<node> nodes(256);
    std::vector<int> list(256);
    for (int s = 0; s < 256; ++s) {
        nodes[size_t(s)].symbol = s;
        nodes[size_t(s)].count = s < 32 ? counts[size_t(s)] : 0;
        list[size_t(s)] = s;
    }
    auto take = [&]() {
        size_t best = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (nodes[size_t(list[i])].count <= nodes[size_t(list[best])].count) best = i;
        int n = list[best];
        list.erase(list.begin() + std::ptrdiff_t(best));
        return n;
    };
    while (list.size() > 1) {
        int a = take();
        int b = take();
        node inner;
        inner.count = nodes[size_t(a)].count + nodes[size_t(b)].count;
        inner.one = a;
        inner.zero = b;
        nodes.push_back(inner);
        list.push_back(int(nodes.size() - 1));
    }
    std::vector<std::string> codes(256);
    // Iterative walk: (node, code so far).
    std::vector<std::pair<int, std::string>> stack{{list.front(), std::string()}};
    while (!stack.empty()) {
        auto [n, code] = stack.back();
        stack.pop_back();
        const node& x = nodes[size_t(n)];
        if (x.symbol >= 0) {
            codes[size_t(x.symbol)] = code;
        } else {
            stack.push_back({x.one, code + '1'});
            stack.push_back({x.zero, code + '0'});
        }
    }
    return codes;
}

}  // namespace

std::vector<std::string> cmpcodes(const std::array<uint32_t, 32>& counts) {
    auto codes = allcodes(counts);
    codes.resize(32);
    return codes;
}

std::vector<uint8_t> differences(const std::vector<uint8_t>& values) {
    std::vector<uint8_t> out;
    out.reserve(values.size());
    unsigned previous = 0;
    for (uint8_t v : values) {
        out.push_back(uint8_t((v - previous) & 31));
        previous = v & 31;
    }
    return out;
}

std::array<uint32_t, 32> countsymbols(const std::vector<uint8_t>& symbols) {
    std::array<uint32_t, 32> counts{};
    for (uint8_t s : symbols) ++counts[s & 31];
    return counts;
}

std::vector<uint8_t> writecmpraw(const cmpraw& raw) {
    const auto codes = allcodes(raw.counts);
    std::vector<uint8_t> data;
    uint8_t byte = 0;
    int filled = 0;
    for (uint8_t s : raw.symbols) {
        for (char bit : codes[s & 31]) {
            byte = uint8_t(byte << 1 | (bit == '1'));
            if (++filled == 8) {
                data.push_back(byte);
                byte = 0;
                filled = 0;
            }
        }
    }
    if (filled) data.push_back(uint8_t(byte << (8 - filled)));  // last byte padded with 0 bits

    std::vector<uint8_t> out;
    put16(out, raw.width);
    put16(out, raw.height);
    out.push_back(raw.hasalpha);
    if (raw.hasalpha) {
        put16(out, raw.alphawidth);
        put16(out, raw.alphaheight);
    }
    for (uint32_t c : raw.counts) put32(out, c);
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> writecmp(const cmpsource& image) {
    const size_t n = size_t(image.width) * size_t(image.height);
    if (image.red.size() != n || image.green.size() != n || image.blue.size() != n ||
        (image.hasalpha && image.alpha.size() != size_t(image.alphawidth) * size_t(image.alphaheight)))
        return {};  // plane sizes that do not match the image size
    std::vector<uint8_t> values;
    values.reserve(n * 3 + image.alpha.size());
    // Colour planes: blue, green, red, each from the bottom row to the top.
    for (const auto* plane : {&image.blue, &image.green, &image.red})
        for (int y = image.height - 1; y >= 0; --y)
            for (int x = 0; x < image.width; ++x) values.push_back((*plane)[size_t(y) * size_t(image.width) + size_t(x)] & 31);
    if (image.hasalpha)
        for (uint8_t a : image.alpha) values.push_back(a & 31);
    cmpraw raw;
    raw.width = uint16_t(image.width);
    raw.height = uint16_t(image.height);
    raw.hasalpha = image.hasalpha ? 1 : 0;
    raw.alphawidth = uint16_t(image.alphawidth);
    raw.alphaheight = uint16_t(image.alphaheight);
    raw.symbols = differences(values);
    raw.counts = countsymbols(raw.symbols);
    return writecmpraw(raw);
}

}  // namespace tqimg
