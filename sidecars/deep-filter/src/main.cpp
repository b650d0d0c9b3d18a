// deep-filter -D -a <0..100> -o <folder> <input.wav>
// Writes <folder>/<input name>: the input with its background noise reduced,
// same format and length, aligned sample for sample.
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "denoise_file.h"

namespace {

constexpr const char* USAGE = "usage: deep-filter -D -a <0..100> -o <folder> <input.wav>";

// Kept apart from other errors so that main adds the usage line and exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// from_chars must consume the whole text, so '50dB', an empty value and '-5' throw, as does
// anything above 100.
int parse_attenuation(std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 100)
        throw UsageError("-a needs a whole number of dB from 0 to 100, not '" + std::string(text) + "'");
    return value;
}

// Options can come in any order, each at most once; an option's value is always the next argument,
// even if that starts with '-'.
deep_filter::DenoiseJob parse_arguments(int argc, char** argv) {
    deep_filter::DenoiseJob job;
    bool aligned = false, have_limit = false, have_folder = false, have_input = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances i past the value, so the loop does not read it again as an option.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw UsageError(std::string(arg) + " needs a value");
            return argv[++i];
        };
        const auto once = [&](bool& seen) {
            if (seen) throw UsageError(std::string(arg) + " given twice");
            seen = true;
        };
        if (arg == "-D") {
            once(aligned);
        } else if (arg == "-a") {
            once(have_limit);
            job.attenuation_limit_db = parse_attenuation(value());
        } else if (arg == "-o") {
            once(have_folder);
            job.output_folder = value();
        } else if (arg.starts_with('-')) {
            throw UsageError("unknown option " + std::string(arg));
        } else {
            // A second non-option argument is refused rather than silently replacing the first.
            if (have_input) throw UsageError("more than one input file");
            have_input = true;
            job.input = arg;
        }
    }
    // The output is always delay-compensated; -D is required so that a caller
    // expecting the other behaviour hears about it.
    if (!aligned) throw UsageError("missing -D");
    if (!have_limit) throw UsageError("missing -a");
    if (!have_folder) throw UsageError("missing -o");
    if (!have_input) throw UsageError("missing input file");
    return job;
}

// One line, whatever file names and library messages hold.
void report(std::string message) {
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "deep-filter: %s\n", message.c_str());
}

}  // namespace

// Exits with 0 on success, 2 for bad arguments and 1 for any other failure.
int main(int argc, char** argv) {
    try {
        deep_filter::denoise_file(parse_arguments(argc, argv));
        return 0;
    } catch (const UsageError& e) {
        report(std::string(e.what()) + " (" + USAGE + ")");
        return 2;
    } catch (const std::exception& e) {
        report(e.what());
        return 1;
    }
}
