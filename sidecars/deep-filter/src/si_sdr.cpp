/*
 * Computes SI-SDR in dB in three passes over the two signals: first the means, then the scale that
 * projects the zero-mean estimate onto the zero-mean reference, then the energies of that
 * projection and of the remainder.
 */
#include "si_sdr.h"

#include <cmath>
#include <stdexcept>

namespace deep_filter {

double si_sdr_db(std::span<const float> reference, std::span<const float> estimate) {
    if (reference.size() != estimate.size() || reference.empty())
        throw std::invalid_argument("SI-SDR needs two signals of the same, non-zero length");
    const double n = double(reference.size());
    double mean_ref = 0.0, mean_est = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        mean_ref += reference[i];
        mean_est += estimate[i];
    }
    mean_ref /= n;
    mean_est /= n;
    double cross = 0.0, ref_energy = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        cross += (reference[i] - mean_ref) * (estimate[i] - mean_est);
        ref_energy += (reference[i] - mean_ref) * (reference[i] - mean_ref);
    }
    // After its mean is removed, a constant reference has zero energy, and the scale would divide
    // by zero.
    if (ref_energy == 0.0) throw std::invalid_argument("SI-SDR needs a reference that is not constant");
    const double scale = cross / ref_energy;
    double target = 0.0, distortion = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double t = scale * (reference[i] - mean_ref);
        const double e = (estimate[i] - mean_est) - t;
        target += t * t;
        distortion += e * e;
    }
    // An estimate that is the reference times a nonzero scale plus an offset leaves distortion 0
    // and gives +infinity.
    return 10.0 * std::log10(target / distortion);
}

}  // namespace deep_filter
