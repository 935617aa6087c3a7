// Fuzz entry for the ranking service's reply: any body, read as the reply
// of a complete request with a status taken from the first input byte (below 0x80: 200).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "minigame/ranking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    const RankingResult direct = readrankingbody(body);
    if (direct.outcome == RankingOutcome::ranked && direct.rank < 1) __builtin_trap();
    if (direct.outcome != RankingOutcome::ranked && direct.rank != 0) __builtin_trap();

    plat::httpreply reply;
    reply.outcome = plat::httpoutcome::complete;
    reply.status = size && data[0] >= 0x80 ? 100 + (data[0] - 0x80) * 4 : 200;
    reply.body.assign(body.substr(size ? 1 : 0));
    const RankingResult r = readrankingreply(reply);
    if ((reply.status < 200 || reply.status > 299) && r.outcome != RankingOutcome::retry) __builtin_trap();
    return 0;
}
