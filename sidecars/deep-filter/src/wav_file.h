// 16-bit PCM WAV files through libsndfile. Errors throw std::runtime_error
// naming the file.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace deep_filter {

class WavReader {
public:
    explicit WavReader(const std::filesystem::path& path);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Format, rate, channels and length as libsndfile found them.
    const SF_INFO& info() const { return info_; }

    // Speaker position of each channel (SF_CHANNEL_MAP_*), empty if the file has none.
    std::vector<int> channel_map() const;

    // Fills `interleaved` with whole frames; returns the frame count, 0 at the end.
    std::size_t read(std::span<std::int16_t> interleaved);

private:
    std::filesystem::path path_;
    SF_INFO info_{};
    SNDFILE* file_;
};

class WavWriter {
public:
    // Writes to an open descriptor, which stays the caller's to close.
    WavWriter(int fd, const std::filesystem::path& shown_path, SF_INFO info);
    // Creates or truncates `path`.
    WavWriter(const std::filesystem::path& path, SF_INFO info);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Before the first write.
    void set_channel_map(std::span<const int> map);
    void write(std::span<const std::int16_t> interleaved);
    // Completes the header; the destructor only releases.
    void close();

private:
    std::filesystem::path path_;
    int channels_;
    SNDFILE* file_;
};

struct WavData {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

WavData read_wav_file(const std::filesystem::path& path);
// `format` is a libsndfile format; 16-bit PCM WAV unless told.
void write_wav_file(const std::filesystem::path& path, const WavData& data,
                    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16);

}  // namespace deep_filter
