#include "lsa_gain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace deep_filter {
namespace {

constexpr double EULER_GAMMA = 0.57721566490153286;

// E1(x) for x > 0: power series below 1, Lentz continued fraction above.
double exponential_integral(double x) {
    if (x <= 1.0) {
        double sum = 0.0;
        double term = 1.0;
        for (int k = 1; k < 40; ++k) {
            term *= -x / k;
            sum += term / k;
        }
        return -EULER_GAMMA - std::log(x) - sum;
    }
    double b = x + 1.0;
    double c = 1e300;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 200; ++i) {
        const double a = -double(i) * i;
        b += 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        const double step = c * d;
        h *= step;
        if (std::abs(step - 1.0) < 1e-12) break;
    }
    return h * std::exp(-x);
}

// exp(E1(v) / 2) sampled on a uniform grid of ln v; the per-bin series would
// cost more than the rest of the frame.
class HalfExpIntegralTable {
public:
    static constexpr float LN_MIN = -14.0f;  // below: E1(v) = -gamma - ln v to within v
    static constexpr float LN_MAX = 4.0f;    // above: E1(v) < 1e-25, the factor is 1
    static constexpr int SIZE = 4096;
    static constexpr float STEPS_PER_LN = float(SIZE - 1) / (LN_MAX - LN_MIN);

    HalfExpIntegralTable() {
        for (int i = 0; i < SIZE; ++i) {
            const double v = std::exp(LN_MIN + i / double(STEPS_PER_LN));
            values_[i] = float(std::exp(0.5 * exponential_integral(v)));
        }
    }

    float operator()(float v) const {
        const float ln_v = std::log(v);
        if (ln_v >= LN_MAX) return 1.0f;
        if (ln_v <= LN_MIN) return std::exp(0.5f * (-float(EULER_GAMMA) - ln_v));
        const float pos = (ln_v - LN_MIN) * STEPS_PER_LN;
        const int i = std::min(int(pos), SIZE - 2);
        const float frac = pos - float(i);
        return values_[i] + frac * (values_[i + 1] - values_[i]);
    }

private:
    std::array<float, SIZE> values_{};
};

const HalfExpIntegralTable half_exp_integral;

}  // namespace

float lsa_gain(float xi, float gamma) {
    const float wiener = xi / (1.0f + xi);
    return wiener * half_exp_integral(wiener * gamma);
}

}  // namespace deep_filter
