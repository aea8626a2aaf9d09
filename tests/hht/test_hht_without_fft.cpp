// A build without FFTW: hilbert and nht refused with a message that says
// why, dq and gzc unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <velsift/velsift_hht.h>
#include "tests/hht/hht_cases.h"

namespace {

// Checks how the methods that need a Fourier transform behave when the library has none built in.
// Without one they are refused, both by the message from hhtRefusal and by the status of a run,
// while the other two methods still give the right frequency. Once the settings carry a transform
// and its context, the same two methods run and recover the tone.
TEST(HhtWithoutFft, RefusesHilbertAndNhtClearly)
{
    EXPECT_EQ(velsiftHhtHasFft(), 0);
    const Truth t = tone(200, 20.0);
    const double *in[1] = {t.c.data()};
    for (int method : {VELSIFT_HHT_HILBERT, VELSIFT_HHT_NHT}) {
        HhtSettings s;
        initHhtSettings(&s);
        s.method = method;
        const char *why = hhtRefusal(VELSIFT_CALL_GUARD, &s, 1, 200, in);
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("need FFTW"), std::string::npos) << why;
        EXPECT_EQ(runOne(method, t.c).status, VELSIFT_STATUS_REFUSED);
    }
    for (int method : {VELSIFT_HHT_DQ, VELSIFT_HHT_GZC}) {
        const HhtRun r = runOne(method, t.c);
        ASSERT_EQ(r.status, VELSIFT_STATUS_OK);
        // A period of 20 samples is 1 / 20 = 0.05 cycles per sample.
        EXPECT_NEAR(r.frequency[100], 0.05, 1e-12);
    }
}

// A MEX module's case: the host's transform in place of FFTW's.
TEST(HhtWithoutFft, RunsHilbertAndNhtOnTheCallersTransform)
{
    const Truth t = tone(200, 20.0, 1.5);
    const double *in[1] = {t.c.data()};
    for (int method : {VELSIFT_HHT_HILBERT, VELSIFT_HHT_NHT}) {
        SCOPED_TRACE(method);
        HhtSettings s;
        initHhtSettings(&s);
        s.method = method;
        int calls = 0;
        s.analytic = plainDftAnalytic;
        s.analyticContext = &calls;
        std::vector<double> a(200), f(200);
        double *ao[1] = {a.data()}, *fo[1] = {f.data()};
        ASSERT_EQ(runHht(VELSIFT_CALL_GUARD, &s, 1, 200, in, ao, nullptr, fo), VELSIFT_STATUS_OK);
        // The context counts the calls: one column takes one transform, with either method.
        EXPECT_EQ(calls, 1);
        // The first and last 10 of the 200 samples are left out of the accuracy check.
        for (int j = 10; j < 190; ++j) {
            ASSERT_NEAR(a[j], 1.5, 1e-9) << j;
            ASSERT_NEAR(f[j], 0.05, 1e-9) << j;
        }
    }
}

}  // namespace
