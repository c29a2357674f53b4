#include "engine/harmony/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tuvo
{
TEST (GainRamp, GlidesToEachNewGainOverItsLengthAndHoldsIt)
{
    GainRamp gain;
    gain.reset (48000.0, 0.03); // 1440 samples
    gain.setCurrentAndTarget (1.0f);

    std::vector<float> ones (2000, 1.0f);
    gain.setTargetDecibels (-6.0f);
    gain.apply (ones.data(), (int) ones.size());

    const float half = std::pow (10.0f, -6.0f * 0.05f);
    EXPECT_LT (ones[0], 1.0f);
    EXPECT_GT (ones[0], ones[700]);
    EXPECT_GT (ones[1438], half);
    EXPECT_EQ (ones[1439], half) << "it arrives on the ramp's last sample";
    EXPECT_EQ (ones[1999], half);

    // The same gain again changes nothing; -100 dB and below is silence at once.
    std::vector<float> more (10, 1.0f);
    gain.setTargetDecibels (-6.0f);
    gain.apply (more.data(), 10);
    EXPECT_EQ (more[0], half);
    gain.setTargetDecibels (-100.0f);
    gain.apply (more.data(), 10);
    EXPECT_EQ (more[9], 0.0f);
}

TEST (GainRamp, AGainSetAtOnceIsLeftForTheNextTargetInDecibels)
{
    // A target in dB that equals one asked for before the gain was set at once still
    // glides back to it.
    GainRamp gain;
    gain.reset (48000.0, 0.03);
    gain.setTargetDecibels (-6.0f);
    gain.setCurrentAndTarget (1.0f);
    gain.setTargetDecibels (-6.0f);

    std::vector<float> ones (1500, 1.0f);
    gain.apply (ones.data(), (int) ones.size());
    EXPECT_LT (ones[0], 1.0f);
    EXPECT_EQ (ones[1499], std::pow (10.0f, -6.0f * 0.05f));
}
} // namespace tuvo
