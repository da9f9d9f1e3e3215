// While an adapter is open the program holds the system's timers and sleeps
// at 1 ms (on Windows they would otherwise run on a tick of about 15.6 ms),
// and it gives that back when the adapter is closed, however the link ends.
#include "AdapterFixture.h"
#include "ControlCanStandin.h"
#include "TimerResolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using adaptertest::AdapterTest;

// Records what was asked for and how many periods are held right now.
class RecordingResolution : public tarvel::TimerResolution {
public:
    bool Request(uint32_t ms) override
    {
        requests.push_back(ms);
        if (refuse)
            return false;
        ++held;
        return true;
    }
    void Release(uint32_t ms) override
    {
        releases.push_back(ms);
        --held;
    }

    std::vector<uint32_t> requests;
    std::vector<uint32_t> releases;
    int held = 0;
    bool refuse = false;
};

class FineTimerWhileLinked : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        tarvel::SetTimerResolution(&resolution);
    }
    void TearDown() override
    {
        AdapterTest::TearDown();
        EXPECT_EQ(resolution.held, 0) << "every period asked for was given back";
        tarvel::SetTimerResolution(nullptr);
    }

    RecordingResolution resolution;
};

// Every row at both bit rates: 1 ms from the open to the close, not before
// and not after.
TEST_F(FineTimerWhileLinked, EachRowHoldsOneMillisecondFromOpenToClose)
{
    for (int row = 0; row < 4; ++row) {
        for (int baud = 0; baud < 2; ++baud) {
            SCOPED_TRACE("row " + std::to_string(row) + ", baud row " + std::to_string(baud));
            resolution.requests.clear();
            resolution.releases.clear();
            ASSERT_EQ(resolution.held, 0);
            ASSERT_EQ(Connect(row, baud), 1);
            EXPECT_EQ(resolution.requests, std::vector<uint32_t>{1});
            EXPECT_EQ(resolution.held, 1);
            ASSERT_EQ(tarvel::TransmitCanFrame(adaptertest::kRequestId, 2, {0x3E, 0x00}, "TesterPresent", 1), 1);
            EXPECT_EQ(resolution.held, 1) << "held while the link is in use";
            tarvel::CloseCanDevice();
            EXPECT_EQ(resolution.releases, std::vector<uint32_t>{1});
            EXPECT_EQ(resolution.held, 0);
        }
    }
}

// An open over an open adapter closes it first and holds one period, not
// two; a failed open holds none; the test reset (and the program's end,
// which closes the adapter) gives it back.
TEST_F(FineTimerWhileLinked, OnePeriodAtMostAndNoneAfterAFailedOpen)
{
    ASSERT_EQ(Connect(0, 0), 1);
    ASSERT_EQ(Connect(1, 1), 1);
    EXPECT_EQ(resolution.held, 1);
    EXPECT_EQ(resolution.requests.size(), 2u);
    EXPECT_EQ(resolution.releases.size(), 1u);
    tarvel::CloseCanDevice();
    EXPECT_EQ(resolution.held, 0);

    standin::ControlCanLog().FailCall("VCI_OpenDevice", 0);
    EXPECT_EQ(Connect(0, 0), 0);
    EXPECT_EQ(resolution.held, 0) << "nothing is held for an adapter that did not open";

    ASSERT_EQ(Connect(2, 0), 1);
    EXPECT_EQ(resolution.held, 1);
    tarvel::ResetCanAdapterForTest();
    EXPECT_EQ(resolution.held, 0);
}

// A system that refuses the period still gets its link; nothing is given
// back that was not granted.
TEST_F(FineTimerWhileLinked, ARefusedPeriodIsNotGivenBack)
{
    resolution.refuse = true;
    ASSERT_EQ(Connect(0, 0), 1);
    EXPECT_EQ(resolution.requests, std::vector<uint32_t>{1});
    tarvel::CloseCanDevice();
    EXPECT_TRUE(resolution.releases.empty());
}

#if defined(_WIN32)
// Windows itself grants the period (timeBeginPeriod) and takes it back.
TEST(SystemTimerResolution, WindowsGrantsOneMillisecond)
{
    tarvel::FineTimerPeriod period;
    EXPECT_TRUE(period.Granted());
}
#endif

} // namespace
