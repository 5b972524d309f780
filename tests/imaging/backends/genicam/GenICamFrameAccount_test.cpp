// What the GenICam back end makes of the frames it takes from a camera's stream: the good ones
// no grab returned, and those that reached no buffer, told from the gaps in the good frames' ids.
#include "imaging/backends/genicam/FrameAccount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One frame taken from the stream: good, with its id, and perhaps returned by the grab; or
// failed, with an id that means nothing.
struct Taken {
    bool good = true;
    std::uint64_t id = 0;
    bool shown = false;
};

Taken shown(std::uint64_t id)
{
    return {true, id, true};
}
Taken stale(std::uint64_t id)
{
    return {true, id, false};
}
Taken failed(std::uint64_t staleId)
{
    return {false, staleId, false};
}

TEST(GenICamFrameAccount, NeverShownAreTheGoodFramesNoGrabReturnedAndTheIdsNoFrameTakenHad)
{
    const struct {
        const char* name;
        std::vector<Taken> frames;
        std::uint64_t neverShown;
    } cases[] = {
        {"stale frames taken", {shown(1), stale(2), stale(3), shown(4)}, 2},
        {"a gap: frames that reached no buffer", {shown(10), shown(15)}, 4},
        {"failed frames between account for the ids they hid", {shown(10), failed(3), failed(0), shown(13)}, 0},
        {"failed frames, and a gap", {shown(10), failed(9), shown(14)}, 2},
        {"a failed frame before the first good one", {failed(0), stale(7), shown(8)}, 1},
        {"short ids wrap from 65535 to 1", {shown(65535), shown(1)}, 0},
        {"a gap across the wrap", {shown(65533), stale(65534), shown(2)}, 3},
        {"a short count begun again leaves no gap", {shown(500), shown(1), shown(3)}, 1},
        {"long ids do not wrap", {shown(70000), shown(5), shown(6)}, 0},
    };
    for (const auto& c : cases) {
        qon::FrameAccount account;
        for (const Taken& t : c.frames) {
            account.taken(t.good, t.id);
            if (t.shown)
                account.shown();
        }
        const qon::StreamStatistics s = account.statistics(7, 3);
        EXPECT_EQ(s.neverShown, c.neverShown) << c.name;
        EXPECT_EQ(s.delivered, 7u) << c.name << ": the stream's count";
        EXPECT_EQ(s.dropped, 3u) << c.name << ": the stream's count";
    }
}

} // namespace
