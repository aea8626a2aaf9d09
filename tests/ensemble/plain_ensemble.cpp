/*
 * Computes ensemble decompositions the long way, one member after another, through runEmd, or
 * through runSift when the settings carry a sift record. A status other than 1 is passed straight
 * up. plainEemd averages the decompositions of x plus noise; plainCeemdan decomposes the members'
 * noise first, then peels one mode per stage off a running residue. Both need plainDecomposition
 * to leave the residue in the last column, so that the columns of different members match.
 */
#include "tests/ensemble/plain_ensemble.h"

#include <cmath>
#include <cstddef>

namespace {

// One runEmd call on a copy of y, or runSift's with the settings' record
// (which has its own passes); the columns it did not write stay +0.0.
int emdCall(const EnsembleSettings &s, int numIMF, int numIteration, int autoIMF,
            const std::vector<double> &y, Columns &columns, int &written)
{
    std::vector<double> copy = y;
    columns.assign((size_t)numIMF, std::vector<double>(y.size(), 0.0));
    std::vector<double *> pointers;
    for (auto &c : columns) pointers.push_back(c.data());
    written = 0;
    if (s.sift != nullptr) {
        // Changing a copy keeps this call's column count and autoIMF out of the caller's record.
        // numIteration has no effect on this path.
        SiftSettings r = *s.sift;
        r.numIMF = numIMF;
        r.autoIMF = autoIMF;
        std::vector<SiftModeReport> modes((size_t)numIMF);
        SiftReport report = {0, 0, numIMF, modes.data()};
        const int status = runSift(VELSIFT_CALL_GUARD, &r, (int)y.size(), copy.data(),
                                   pointers.data(), &report, nullptr);
        written = report.columnsWritten;
        return status;
    }
    return runEmd(VELSIFT_CALL_GUARD, s.toModifyBC, s.typeSpline, numIMF, numIteration, autoIMF,
                  (int)y.size(), copy.data(), &written, pointers.data(), nullptr);
}

// tenToThe of velsift_sift.h: the product of 10.0s, then the series.
double tenToThe(double y)
{
    // y must not be negative, which the caller's test for a ratio above 0 ensures. For 2.5 the
    // loop gives 100 and the series about 3.162, so the result is about 316.2.
    const int whole = (int)y;
    double power = 1.0;
    for (int i = 0; i < whole; ++i) power = power * 10.0;
    const double z = (y - (double)whole) * 2.302585092994046;
    double e = 1.0;
    for (int j = 27; j >= 1; --j) e = 1.0 + e * z / (double)j;
    return power * e;
}

double energy(const std::vector<double> &y)
{
    double sum = 0.0;
    for (double v : y) sum = sum + v * v;
    return sum;
}

// M(y): the last written column of a 2-column decomposition with autoIMF 0.
int localMean(const EnsembleSettings &s, const std::vector<double> &y, std::vector<double> &mean)
{
    Columns columns;
    int written = 0;
    int status = emdCall(s, 2, s.numIteration, 0, y, columns, written);
    if (status != 1) return status;
    // If an IMF was taken out, this is column 1, the rest of y; if not, it is column 0.
    mean = columns[(size_t)written - 1];
    return 1;
}

// Whether a decomposition of r with the call's autoIMF stops at the first
// pass of its first IMF. That test is made on pass 1, so one pass shows it;
// two columns let the call reach its first IMF at all. With a record: before
// its first IMF, by the record's rules (the energy ratio against x's).
int endsAtFirstPass(const EnsembleSettings &s, const std::vector<double> &x,
                    const std::vector<double> &r, bool &ends)
{
    // The ratio is in decibels: 20 means a factor of 100, so the stages end once x has over 100
    // times the energy of r. Multiplying rather than dividing also copes with an r of zeros.
    if (s.sift != nullptr && s.sift->maxEnergyRatio > 0.0 &&
        energy(x) > energy(r) * tenToThe(s.sift->maxEnergyRatio / 10.0)) {
        ends = true;
        return 1;
    }
    Columns columns;
    int written = 0;
    int status = emdCall(s, 2, 1, s.sift != nullptr ? s.sift->autoIMF : s.autoIMF, r, columns, written);
    ends = (written == 1);
    return status;
}

int columnCount(const EnsembleSettings &s) { return s.sift != nullptr ? s.sift->numIMF : s.numIMF; }

}  // namespace

double plainStd(const std::vector<double> &y)
{
    const size_t n = y.size();
    // A single sample would make the n - 1 below a division by zero.
    if (n == 1) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum = sum + y[i];
    const double mean = sum / (double)n;
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i) squares = squares + (y[i] - mean) * (y[i] - mean);
    return std::sqrt(squares / (double)(n - 1));
}

int plainDecomposition(const EnsembleSettings &s, const std::vector<double> &y, Columns &out)
{
    const int K = columnCount(s);
    int written = 0;
    int status = emdCall(s, K, s.numIteration, s.sift != nullptr ? s.sift->autoIMF : s.autoIMF, y,
                         out, written);
    if (status != 1) return status;
    if (written < K) {
        // With K = 4 and written = 2, the residue in column 1 is copied to column 3 before columns
        // 1 and 2 are zeroed; the other order would lose it.
        out[(size_t)K - 1] = out[(size_t)written - 1];
        for (int k = written - 1; k < K - 1; ++k) out[(size_t)k].assign(y.size(), 0.0);
    }
    return 1;
}

std::vector<double> plainMemberNoise(const EnsembleSettings &s, int n, int member)
{
    std::vector<double> w((size_t)n);
    if (s.noise) {
        for (int j = 0; j < n; ++j) w[(size_t)j] = s.noise[(size_t)member * (size_t)n + (size_t)j];
    } else if (s.pairs && member % 2 == 1) {
        // An odd member takes the noise of the even one before it with the sign turned, so members
        // 2 and 3 cancel in a sum. Noise given in s.noise comes first and is not mirrored.
        ensembleNoise(s.seed, member - 1, n, w.data());
        for (double &v : w) v = -v;
    } else {
        ensembleNoise(s.seed, member, n, w.data());
    }
    return w;
}

int plainEemd(const EnsembleSettings &s, const std::vector<double> &x, Columns &out)
{
    const size_t N = x.size(), K = (size_t)columnCount(s);
    const int E = s.ensembleSize;
    const double a = s.noiseStrength * plainStd(x);
    Columns sum(K, std::vector<double>(N, 0.0));
    for (int i = 0; i < E; ++i) {
        const std::vector<double> w = plainMemberNoise(s, (int)N, i);
        std::vector<double> y(N);
        for (size_t n = 0; n < N; ++n) y[n] = x[n] + a * w[n];
        Columns d;
        int status = plainDecomposition(s, y, d);
        if (status != 1) return status;
        // Floating-point sums depend on their order, so adding members in another order can change
        // the last bits.
        for (size_t k = 0; k < K; ++k)
            for (size_t n = 0; n < N; ++n) sum[k][n] = sum[k][n] + d[k][n];
    }
    out.assign(K, std::vector<double>(N));
    for (size_t k = 0; k < K; ++k)
        for (size_t n = 0; n < N; ++n) out[k][n] = sum[k][n] / (double)E;
    return 1;
}

int plainCeemdan(const EnsembleSettings &s, const std::vector<double> &x, Columns &out)
{
    const size_t N = x.size();
    const int K = columnCount(s), E = s.ensembleSize;
    // D(w_i, K) whole for each member; E_k(w_i) is its column k - 1.
    std::vector<Columns> noiseModes((size_t)E);
    for (int i = 0; i < E; ++i) {
        int status = plainDecomposition(s, plainMemberNoise(s, (int)N, i), noiseModes[(size_t)i]);
        if (status != 1) return status;
    }
    out.assign((size_t)K, std::vector<double>(N, 0.0));
    std::vector<double> r = x;  // r_0 = x
    for (int k = 1; k <= K - 1; ++k) {
        bool ends = false;
        int status = endsAtFirstPass(s, x, r, ends);
        if (status != 1) return status;
        // The columns not reached keep their zeros: with K = 4 and an end at k = 2, columns 1 and
        // 2 stay zero and r goes to column 3.
        if (ends) break;
        std::vector<double> beta((size_t)E);
        if (k == 1) {
            const double scale = s.noiseStrength * plainStd(x);
            for (int i = 0; i < E; ++i) {
                const double sd = plainStd(noiseModes[(size_t)i][0]);
                // The first stage divides by the spread of the member's own first mode; later
                // stages share one factor. A mode without spread gets 0, since an infinite factor
                // would turn its zeros into NaN.
                beta[(size_t)i] = (sd == 0.0) ? 0.0 : scale / sd;
            }
        } else {
            const double b = s.noiseStrength * plainStd(r);
            for (double &v : beta) v = b;
        }
        std::vector<double> sum(N, 0.0);
        for (int i = 0; i < E; ++i) {
            // Where a member's noise ran out of modes this column is zero, and y is just r.
            const std::vector<double> &mode = noiseModes[(size_t)i][(size_t)k - 1];
            std::vector<double> y(N), mean;
            for (size_t n = 0; n < N; ++n) y[n] = r[n] + beta[(size_t)i] * mode[n];
            status = localMean(s, y, mean);
            if (status != 1) return status;
            for (size_t n = 0; n < N; ++n) sum[n] = sum[n] + mean[n];
        }
        std::vector<double> next(N);
        for (size_t n = 0; n < N; ++n) next[n] = sum[n] / (double)E;
        // The mode is what averaging the local means took away from r, so r may be replaced only
        // after this line. The columns thus add up to x again, apart from rounding.
        for (size_t n = 0; n < N; ++n) out[(size_t)k - 1][n] = r[n] - next[n];
        r = next;
    }
    out[(size_t)K - 1] = r;
    return 1;
}
