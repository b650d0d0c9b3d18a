// Quality and speed of deep-filter beside ffmpeg's afftdn.
//
//   cmake --build /tmp/build-c --target deep_filter_bench
//   /tmp/build-c/sidecars/deep-filter/deep_filter_bench [work-folder]
//
// Needs espeak-ng and ffmpeg on PATH. Two espeak-ng voices, resampled to
// 48 kHz, are mixed with white, pink and brown noise, 50 Hz hum and fan noise
// at 0, 5 and 10 dB SNR. Prints the SI-SDR improvement of deep-filter -a 100
// and of afftdn (default settings) per noise and SNR, averaged over the voices,
// then the real-time factor of each on a 10-minute mixture. afftdn delays its
// output, so each output's delay is found by cross-correlation, reported, and
// taken out before scoring (deep-filter's should be 0). The fixtures go to
// a temporary folder, removed at the end, unless a work folder is named.
#include <fftw3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "si_sdr.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;
using deep_filter::WavData;

// Every fixture is 48 kHz mono, but the noise graphs and the resampling command write 48000
// themselves, so they must be changed together with this value.
constexpr int RATE = 48000;
// Each voice speaks this text, and its spoken length sets the length of every mixture in the
// quality table.
constexpr const char* TEXT =
    "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
    "It is easy to tell the depth of a well. These days a chicken leg is a rare dish. "
    "Rice is often served in round bowls. The juice of lemons makes fine punch. "
    "The box was thrown beside the parked truck. Four hours of steady work faced us.";
// Each entry goes to espeak-ng -v and also into file names, and the table's improvements are
// averaged over these voices.
const std::vector<std::string> VOICES = {"en-us", "en-us+f3"};
// One table column per entry; mix() turns each into the noise gain.
const std::vector<int> SNRS_DB = {0, 5, 10};

// The name labels the table row and names the noise file and every mixture made from it.
struct Noise {
    std::string name;
    std::string ffmpeg_source;  // lavfi graph; %D is the duration in seconds
};

// The fixed seeds make anoisesrc produce the same noise on every run. The fan graph mixes its two
// labelled branches with normalize=0, so each branch keeps the level set on it.
const std::vector<Noise> NOISES = {
    {"white", "anoisesrc=color=white:seed=11:r=48000:d=%D"},
    {"pink", "anoisesrc=color=pink:seed=12:r=48000:d=%D"},
    {"brown", "anoisesrc=color=brown:seed=13:r=48000:d=%D"},
    {"hum", "aevalsrc='0.5*sin(2*PI*50*t)+0.3*sin(2*PI*100*t)+0.2*sin(2*PI*150*t)+0.1*sin(2*PI*250*t)':s=48000:d=%D"},
    {"fan",
     "anoisesrc=color=brown:seed=14:r=48000:d=%D,bandpass=f=250:width_type=q:w=0.7[n];"
     "sine=f=97:r=48000:d=%D,volume=0.3[t];[n][t]amix=inputs=2:normalize=0"},
};

// Single-quotes text for the shell; each embedded quote closes the quoting, adds an escaped quote
// and reopens, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Any nonzero status throws, and main reports the message and exits with 1.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The search resumes after the inserted text, so every occurrence is replaced once; the fan
// graph's two %D both get the duration.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Keeps only the first channel of each frame and scales int16 to [-1, 1): 2000 stereo samples give
// 1000 floats, and -32768 becomes -1.0.
std::vector<float> mono_floats(const WavData& data) {
    std::vector<float> out(data.samples.size() / std::size_t(data.channels));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = data.samples[i * std::size_t(data.channels)] / 32768.0f;
    return out;
}

WavData pcm16(const std::vector<float>& samples) {
    WavData data{RATE, 1, std::vector<std::int16_t>(samples.size())};
    for (std::size_t i = 0; i < samples.size(); ++i)
        data.samples[i] = std::int16_t(std::lrint(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
    return data;
}

// Mean square per sample, which mix() compares between speech and noise.
double power(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    return sum / double(x.size());
}

// The lag in samples, within +-MAX_LAG, at which `delayed` best matches `original`.
constexpr long MAX_LAG = RATE / 10;

// Circular cross-correlation by FFT. Both signals are zero-padded to a power of two at least their
// summed length, so lags never wrap into each other; 200000 plus 200000 samples gives 262144. A
// positive result means `delayed` lags behind `original`.
long delay_of(const std::vector<float>& original, const std::vector<float>& delayed) {
    std::size_t size = 1;
    while (size < original.size() + delayed.size()) size *= 2;
    // Real-to-complex transforms keep only the non-negative frequencies.
    const std::size_t bins = size / 2 + 1;
    std::vector<float> a(size, 0.0f), b(size, 0.0f), correlation(size);
    std::vector<fftwf_complex> fa(bins), fb(bins);
    std::copy(original.begin(), original.end(), a.begin());
    std::copy(delayed.begin(), delayed.end(), b.begin());
    const auto forward = [&](std::vector<float>& x, std::vector<fftwf_complex>& fx) {
        fftwf_plan plan = fftwf_plan_dft_r2c_1d(int(size), x.data(), fx.data(), FFTW_ESTIMATE);
        fftwf_execute(plan);
        fftwf_destroy_plan(plan);
    };
    forward(a, fa);
    forward(b, fb);
    for (std::size_t k = 0; k < bins; ++k) {  // fb * conj(fa)
        const float re = fb[k][0] * fa[k][0] + fb[k][1] * fa[k][1];
        const float im = fb[k][1] * fa[k][0] - fb[k][0] * fa[k][1];
        fb[k][0] = re;
        fb[k][1] = im;
    }
    // The unscaled inverse multiplies every value by size, which leaves the position of the peak
    // unchanged.
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(int(size), fb.data(), correlation.data(), FFTW_ESTIMATE);
    fftwf_execute(inverse);
    fftwf_destroy_plan(inverse);
    long best = 0;
    for (long lag = -MAX_LAG; lag <= MAX_LAG; ++lag) {
        // Negative lags live at the end of the buffer: with size 8, lag -3 reads index 5.
        const float value = correlation[std::size_t((lag + long(size)) % long(size))];
        // Only a strictly larger value moves the choice, so a flat correlation leaves the lag at
        // 0.
        if (value > correlation[std::size_t((best + long(size)) % long(size))]) best = lag;
    }
    return best;
}

// delay is the lag found by delay_of; a positive value means the tool's output runs late.
struct Output {
    std::vector<float> aligned;  // delay taken out, cut or zero-padded to the input's length
    long delay;
};

// What a tool wrote from `input`; a change of length is reported.
Output read_output(const fs::path& path, const std::vector<float>& input, const std::string& tool) {
    std::vector<float> out = mono_floats(deep_filter::read_wav_file(path));
    if (out.size() != input.size())
        std::printf("  note: %s changed the length of %s from %zu to %zu samples\n", tool.c_str(),
                    path.filename().c_str(), input.size(), out.size());
    // The delay is measured against the noisy input the tool received, not against the clean
    // reference.
    const long delay = delay_of(input, out);
    std::vector<float> aligned(input.size(), 0.0f);
    // aligned[i] takes out[i + delay]: with delay 3, aligned[0] is out[3], and positions past the
    // end of out stay zero.
    for (std::size_t i = 0; i < aligned.size(); ++i) {
        const long from = long(i) + delay;
        if (from >= 0 && from < long(out.size())) aligned[i] = out[std::size_t(from)];
    }
    return {aligned, delay};
}

// espeak-ng writes at its own rate; ffmpeg then makes it 48 kHz mono 16-bit. The voice name in
// both file names keeps the two voices from overwriting each other.
std::vector<float> speech(const fs::path& folder, const std::string& voice) {
    const fs::path raw = folder / ("speech-" + voice + "-raw.wav");
    const fs::path resampled = folder / ("speech-" + voice + ".wav");
    run("espeak-ng -v " + quoted(voice) + " -w " + quoted(raw) + " " + quoted(TEXT));
    run("ffmpeg -nostdin -y -v error -i " + quoted(raw) + " -ar 48000 -ac 1 -c:a pcm_s16le " + quoted(resampled));
    return mono_floats(deep_filter::read_wav_file(resampled));
}

std::vector<float> noise(const fs::path& folder, const Noise& kind, std::size_t length) {
    const fs::path file = folder / ("noise-" + kind.name + ".wav");
    // 0.1 s more than needed, so rounding of the duration cannot leave the file short; 480000
    // samples ask for 10.100000 s, then the result is cut to length.
    const std::string seconds = std::to_string(double(length) / RATE + 0.1);
    run("ffmpeg -nostdin -y -v error -filter_complex " + quoted(replace_all(kind.ffmpeg_source, "%D", seconds)) +
        " -ac 1 -c:a pcm_s16le " + quoted(file));
    std::vector<float> out = mono_floats(deep_filter::read_wav_file(file));
    if (out.size() < length) throw std::runtime_error("ffmpeg made too little " + kind.name + " noise");
    out.resize(length);
    return out;
}

// Speech plus noise scaled to `snr_db`; both scaled down together if the sum
// would clip, so the reference stays the mixture's speech.
std::vector<float> mix(std::vector<float>& speech, const std::vector<float>& noise, double snr_db) {
    // The gain makes the speech-to-scaled-noise power ratio 10^(snr/10): speech power 0.01, noise
    // power 0.1 and 10 dB give sqrt(0.01 / 1) = 0.1, so the noise power becomes 0.001 and the
    // ratio is 10.
    const double gain = std::sqrt(power(speech) / (power(noise) * std::pow(10.0, snr_db / 10.0)));
    std::vector<float> out(speech.size());
    float peak = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = speech[i] + float(gain * noise[i]);
        peak = std::max(peak, std::abs(out[i]));
    }
    // Scaling speech and mixture by the same factor leaves the SNR as set; speech is changed in
    // place, so callers pass a copy.
    if (peak > 0.95f) {
        const float scale = 0.95f / peak;
        for (float& v : out) v *= scale;
        for (float& v : speech) v *= scale;
    }
    return out;
}

struct Timing {
    double wall_seconds;
    double cpu_seconds;
};

// RUSAGE_CHILDREN counts only children that have been waited for; std::system waits, so a finished
// command's processes are included.
double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Wall and CPU time of one command; the CPU time is the growth of the children's total across the
// call.
Timing timed(const std::string& command) {
    const double cpu_before = children_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    run(command);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), children_cpu_seconds() - cpu_before};
}

// DEEP_FILTER_EXE comes from the build. The output is read back from the folder under the input's
// file name.
std::string deep_filter_command(const fs::path& input, const fs::path& folder) {
    return std::string(DEEP_FILTER_EXE) + " -D -a 100 -o " + quoted(folder) + " " + quoted(input);
}

// afftdn with default settings, written as 16-bit PCM like the input.
std::string afftdn_command(const fs::path& input, const fs::path& output) {
    return "ffmpeg -nostdin -y -v error -i " + quoted(input) + " -af afftdn -c:a pcm_s16le " + quoted(output);
}

// Each field sums per-voice improvements that are already divided by the voice count, so the sum
// is the mean.
struct Cell {
    double ours = 0.0;
    double afftdn = 0.0;
};

struct DelayRange {
    // Starts inverted, so the first add() sets both ends; the delays found lie within plus or
    // minus MAX_LAG.
    long least = MAX_LAG;
    long most = -MAX_LAG;
    void add(long delay) {
        least = std::min(least, delay);
        most = std::max(most, delay);
    }
};

// Two voices, five noises and three SNRs make 30 mixtures, each denoised by both tools and scored
// against its own scaled speech.
void quality_table(const fs::path& work) {
    const fs::path out_ours = work / "deep-filter";
    const fs::path out_afftdn = work / "afftdn";
    fs::create_directories(out_ours);
    fs::create_directories(out_afftdn);

    std::vector<std::vector<Cell>> cells(NOISES.size(), std::vector<Cell>(SNRS_DB.size()));
    DelayRange delay_ours, delay_afftdn;
    for (const std::string& voice : VOICES) {
        const std::vector<float> clean = speech(work, voice);
        for (std::size_t n = 0; n < NOISES.size(); ++n) {
            // One noise per voice and kind, reused at every SNR; the file is overwritten for the
            // next voice with the same seed.
            const std::vector<float> noise_samples = noise(work, NOISES[n], clean.size());
            for (std::size_t s = 0; s < SNRS_DB.size(); ++s) {
                // A fresh copy for each SNR, because mix() scales the reference in place when the
                // mixture would clip.
                std::vector<float> reference = clean;
                const std::vector<float> mixture = mix(reference, noise_samples, SNRS_DB[s]);
                const std::string name = NOISES[n].name + "-" + std::to_string(SNRS_DB[s]) + "dB-" + voice + ".wav";
                const fs::path input = work / name;
                const WavData stored = pcm16(mixture);
                deep_filter::write_wav_file(input, stored);
                run(deep_filter_command(input, out_ours));
                run(afftdn_command(input, out_afftdn / name));

                // Scoring the 16-bit mixture as stored makes the baseline the same input the tools
                // received.
                const std::vector<float> noisy = mono_floats(stored);
                const double before = deep_filter::si_sdr_db(reference, noisy);
                const auto improvement = [&](const fs::path& path, const std::string& tool, DelayRange& delays) {
                    const Output output = read_output(path, noisy, tool);
                    delays.add(output.delay);
                    // Divided by the voice count here, so the sums over voices in cells are means.
                    return (deep_filter::si_sdr_db(reference, output.aligned) - before) / double(VOICES.size());
                };
                cells[n][s].ours += improvement(out_ours / name, "deep-filter", delay_ours);
                cells[n][s].afftdn += improvement(out_afftdn / name, "afftdn", delay_afftdn);
            }
        }
    }

    std::printf("SI-SDR improvement in dB (deep-filter -a 100 / afftdn), mean of %zu voices\n", VOICES.size());
    std::printf("%-8s", "noise");
    for (int snr : SNRS_DB) std::printf("   %2d dB SNR     ", snr);
    std::printf("\n");
    Cell total;
    for (std::size_t n = 0; n < NOISES.size(); ++n) {
        std::printf("%-8s", NOISES[n].name.c_str());
        for (const Cell& cell : cells[n]) {
            std::printf("  %6.2f / %5.2f ", cell.ours, cell.afftdn);
            total.ours += cell.ours;
            total.afftdn += cell.afftdn;
        }
        std::printf("\n");
    }
    // 15 cells; the mean weights each noise and SNR equally.
    const double count = double(NOISES.size() * SNRS_DB.size());
    std::printf("mean: deep-filter %.2f dB, afftdn %.2f dB\n", total.ours / count, total.afftdn / count);
    std::printf("output delay in samples, taken out before scoring: deep-filter %ld to %ld, afftdn %ld to %ld\n\n",
                delay_ours.least, delay_ours.most, delay_afftdn.least, delay_afftdn.most);
}

// Tiles the first voice's speech to 600 s (28,800,000 samples), mixes pink noise at 5 dB, and
// times one run of each tool. Real-time factor is 600 divided by seconds taken, so 6 s gives 100x.
void speed(const fs::path& work) {
    constexpr double SECONDS = 600.0;
    const std::vector<float> clean = speech(work, VOICES[0]);
    const std::size_t length = std::size_t(SECONDS * RATE);
    std::vector<float> long_speech(length);
    // The modulo repeats the speech from its start until the length is filled.
    for (std::size_t i = 0; i < length; ++i) long_speech[i] = clean[i % clean.size()];
    const std::vector<float> mixture = mix(long_speech, noise(work, NOISES[1], length), 5.0);
    const fs::path input = work / "ten-minutes.wav";
    deep_filter::write_wav_file(input, pcm16(mixture));
    const fs::path out_folder = work / "speed";
    fs::create_directories(out_folder);

    const Timing ours = timed(deep_filter_command(input, out_folder));
    const Timing afftdn = timed(afftdn_command(input, out_folder / "afftdn.wav"));
    std::printf("10-minute mono 48 kHz file, real-time factor (audio time / time taken):\n");
    std::printf("  deep-filter  %6.0fx wall, %6.0fx CPU (%.2f s)\n", SECONDS / ours.wall_seconds,
                SECONDS / ours.cpu_seconds, ours.wall_seconds);
    std::printf("  afftdn       %6.0fx wall, %6.0fx CPU (%.2f s)\n", SECONDS / afftdn.wall_seconds,
                SECONDS / afftdn.cpu_seconds, afftdn.wall_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        fs::path work;
        bool temporary = argc < 2;
        if (temporary) {
            std::string pattern = (fs::temp_directory_path() / "deep-filter-bench-XXXXXX").string();
            // mkdtemp replaces the Xs in pattern in place, so pattern then holds the folder it
            // made.
            if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
            work = pattern;
        } else {
            work = argv[1];
            fs::create_directories(work);
        }
        quality_table(work);
        speed(work);
        // Only a folder this program made is removed; a named work folder keeps its fixtures.
        if (temporary) fs::remove_all(work);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "deep_filter_bench: %s\n", e.what());
        return 1;
    }
}
