/*
 * Streams one 16-bit PCM WAV file at 48 kHz through the multichannel suppressor, one chunk at a
 * time, and writes the result with the input's channel count, container type and channel map. For
 * each chunk the code reads, converts to float, suppresses and converts back to 16-bit; finish()
 * then flushes what the suppressor held back before the writer closes. All writing goes to a
 * PendingOutput whose file is unnamed or has a hidden name. Only commit(), called after the writer
 * has closed, gives the file its destination name. A throw before that leaves the destination
 * untouched, and the destructor removes any hidden file.
 */
#include "denoise_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "suppressor.h"
#include "wav_file.h"

namespace deep_filter {
namespace {

namespace fs = std::filesystem;

// Counts frames, not samples: the read buffer holds CHUNK_FRAMES * channels values, e.g. 16384 for
// stereo.
constexpr std::size_t CHUNK_FRAMES = 8192;

// Call this right after the call that failed, before anything else can overwrite errno.
std::string system_error(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// The output is written to an unnamed file in the output folder (O_TMPFILE)
// and given its name only when complete, so a run that is stopped, even by
// SIGKILL, leaves nothing behind. File systems without unnamed files get a
// hidden temporary name instead, removed on failure.
class PendingOutput {
public:
    PendingOutput(const fs::path& folder, const std::string& name) : folder_(folder), name_(name) {
        // O_TMPFILE opens the folder itself and creates a file with no name in it, which
        // disappears when the descriptor closes unless it is linked.
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Only these two errors mean unnamed files are not supported; any other error, such as a
        // missing permission, falls through to the throw.
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            // mkostemp replaces the trailing XXXXXX in place, so pattern then holds the real path
            // of the new file.
            std::string pattern = hidden_name("XXXXXX").string();
            fd_ = mkostemp(pattern.data(), O_CLOEXEC);
            if (fd_ >= 0) {
                temp_path_ = pattern;
                // mkostemp makes the file private; the output gets the usual permissions.
                const mode_t mask = umask(0);
                // The mask can only be read by setting it, so it is set to 0 and restored at once;
                // the file then gets 0666 minus the mask, as a file made by open would.
                umask(mask);
                fchmod(fd_, 0666 & ~mask);
            }
        }
        // Reached when O_TMPFILE failed with another error or the fallback failed too; errno still
        // comes from the last call.
        if (fd_ < 0) throw std::runtime_error(system_error("cannot write in", folder));
    }
    // An unnamed file vanishes with the close; a hidden name is unlinked unless commit renamed it.
    ~PendingOutput() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    int fd() const { return fd_; }

    // Call once, after all data has gone through fd(); afterwards fd() is -1. close is checked
    // because a delayed write error can show up only there, and it runs before rename so a failed
    // file never gets the destination name.
    void commit(const fs::path& destination) {
        // An unnamed file first needs a name that rename can move.
        if (temp_path_.empty()) link_hidden();
        const int status = ::close(fd_);
        fd_ = -1;
        if (status != 0) throw std::runtime_error(system_error("cannot write", destination));
        // The hidden file lies in the destination's folder, so rename replaces any existing
        // destination in one step.
        if (std::rename(temp_path_.c_str(), destination.c_str()) != 0)
            throw std::runtime_error(system_error("cannot write", destination));
        committed_ = true;
    }

private:
    fs::path hidden_name(const std::string& suffix) const { return folder_ / ("." + name_ + "." + suffix); }

    // linkat cannot replace an existing file, so the unnamed file gets a hidden
    // name first and is then renamed over the destination.
    void link_hidden() {
        // Linking this /proc entry with AT_SYMLINK_FOLLOW gives the file behind the descriptor a
        // name.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // Tries the next counter while the name is taken, e.g. pid 4211 gives .x.wav.4211-0, then
        // .x.wav.4211-1; any error other than EEXIST ends the run.
        for (int attempt = 0;; ++attempt) {
            const fs::path path = hidden_name(std::to_string(getpid()) + "-" + std::to_string(attempt));
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_path_ = path;
                return;
            }
            if (errno != EEXIST) throw std::runtime_error(system_error("cannot write in", folder_));
        }
    }

    fs::path folder_;
    std::string name_;
    int fd_ = -1;
    fs::path temp_path_;
    bool committed_ = false;
};

// Only 16-bit PCM in a WAV or WAVEX container at 48 kHz passes; any other input throws before an
// output file is created.
void check_input_format(const SF_INFO& info, const fs::path& path) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        throw std::runtime_error("not a WAV file: " + path.string());
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        throw std::runtime_error("not 16-bit PCM: " + path.string());
    if (info.samplerate != SAMPLE_RATE)
        throw std::runtime_error("sample rate is " + std::to_string(info.samplerate) +
                                 " Hz, 48000 Hz needed: " + path.string());
}

// Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
void to_float(std::span<const std::int16_t> in, std::vector<float>& out) {
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = float(in[i]) * (1.0f / 32768.0f);
}

// Saturates: a sample past full scale is clipped, never wrapped.
void to_pcm16(std::span<const float> in, std::vector<std::int16_t>& out) {
    // Clamping first keeps the int16 conversion in range, e.g. 1.2 becomes 32767; lrint rounds in
    // the current mode, which is nearest by default.
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = std::int16_t(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
}

}  // namespace

// Format and folder are checked before PendingOutput exists, so those failures create no file.
void denoise_file(const DenoiseJob& job) {
    WavReader reader(job.input);
    const SF_INFO info = reader.info();
    check_input_format(info, job.input);
    std::error_code error;
    if (!fs::is_directory(job.output_folder, error))
        throw std::runtime_error("no such folder: " + job.output_folder.string());
    // The output keeps the input's file name, so an output folder equal to the input's folder
    // makes the commit rename over the input.
    const fs::path destination = job.output_folder / job.input.filename();

    PendingOutput pending(job.output_folder, job.input.filename().string());
    {
        SF_INFO out_info{};
        out_info.samplerate = info.samplerate;
        out_info.channels = info.channels;
        // Keeps the input's WAV or WAVEX container and always writes 16-bit PCM.
        out_info.format = (info.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_PCM_16;
        WavWriter writer(pending.fd(), destination, out_info);
        if (const std::vector<int> map = reader.channel_map(); !map.empty()) writer.set_channel_map(map);

        const std::size_t channels = std::size_t(info.channels);
        Suppressor suppressor(channels, float(job.attenuation_limit_db));
        std::vector<std::int16_t> pcm(CHUNK_FRAMES * channels);
        std::vector<float> samples;
        std::vector<float> cleaned;
        std::vector<std::int16_t> cleaned_pcm;
        // read returns frames, not samples; after a short final read only the first frames *
        // channels values of pcm are valid.
        for (std::size_t frames; (frames = reader.read(pcm)) > 0;) {
            to_float(std::span(pcm).first(frames * channels), samples);
            // process appends, so the buffer is cleared first; early chunks can yield fewer frames
            // than were read while the suppressor holds samples back.
            cleaned.clear();
            suppressor.process(samples, cleaned);
            to_pcm16(cleaned, cleaned_pcm);
            writer.write(cleaned_pcm);
        }
        cleaned.clear();
        // finish appends everything still held back, so the output is as long as the input.
        suppressor.finish(cleaned);
        to_pcm16(cleaned, cleaned_pcm);
        writer.write(cleaned_pcm);
        writer.close();
    }
    pending.commit(destination);
}

}  // namespace deep_filter
