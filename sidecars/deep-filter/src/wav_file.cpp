/*
 * Reads and writes interleaved 16-bit sample files through libsndfile, turning every failure into
 * a std::runtime_error that names the path and gives libsndfile's error text. WavReader opens its
 * file on construction and reads whole frames into a caller's buffer. WavWriter opens a path or a
 * borrowed descriptor, takes a channel map before any samples, and must be closed explicitly so
 * that a failed close can be reported. read_wav_file and write_wav_file run one reader or writer
 * over a whole WavData.
 */
#include "wav_file.h"

#include <stdexcept>
#include <string>

namespace deep_filter {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, SNDFILE* file) {
    // With a null handle, sf_strerror reports the error of the last failed open, which is why the
    // open paths pass nullptr.
    throw std::runtime_error(what + " " + path.string() + ": " + sf_strerror(file));
}

SNDFILE* open_for_writing(const std::filesystem::path& path, SF_INFO& info) {
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) fail("cannot write", path, nullptr);
    return file;
}

SNDFILE* open_for_writing(int fd, const std::filesystem::path& path, SF_INFO& info) {
    // SF_FALSE leaves the descriptor open when the SNDFILE is closed.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) fail("cannot write", path, nullptr);
    return file;
}

}  // namespace

// sf_open fills info_ while file_ is initialised, which works because info_ is declared before
// file_.
WavReader::WavReader(const std::filesystem::path& path) : path_(path), file_(sf_open(path.c_str(), SFM_READ, &info_)) {
    if (!file_) fail("cannot read", path, nullptr);
}

// A constructor that throws never reaches this destructor, so file_ is never null here.
WavReader::~WavReader() { sf_close(file_); }

std::vector<int> WavReader::channel_map() const {
    std::vector<int> map(std::size_t(info_.channels));
    const int bytes = int(map.size() * sizeof(int));
    // libsndfile writes one position per channel; if the command fails, for example on a file
    // without a map, the vector is emptied rather than left holding zeros.
    if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(), bytes) != SF_TRUE) map.clear();
    return map;
}

std::size_t WavReader::read(std::span<std::int16_t> interleaved) {
    // A partial frame is left unread: 1001 samples over 2 channels ask for 500 frames.
    const sf_count_t frames =
        sf_readf_short(file_, interleaved.data(), sf_count_t(interleaved.size() / info_.channels));
    // A short count also means end of file, so errors are detected through sf_error rather than
    // through the count.
    if (sf_error(file_) != SF_ERR_NO_ERROR) fail("cannot read", path_, file_);
    return std::size_t(frames);
}

WavWriter::WavWriter(int fd, const std::filesystem::path& shown_path, SF_INFO info)
    : path_(shown_path), channels_(info.channels), file_(open_for_writing(fd, shown_path, info)) {}

WavWriter::WavWriter(const std::filesystem::path& path, SF_INFO info)
    : path_(path), channels_(info.channels), file_(open_for_writing(path, info)) {}

WavWriter::~WavWriter() {
    // close() nulls file_, so this only releases a writer that close() never reached, and it
    // ignores sf_close's status.
    if (file_) sf_close(file_);
}

void WavWriter::set_channel_map(std::span<const int> map) {
    // sf_command takes a non-const pointer, so the map is copied first.
    std::vector<int> copy(map.begin(), map.end());
    const int bytes = int(copy.size() * sizeof(int));
    if (sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, copy.data(), bytes) != SF_TRUE) fail("cannot write", path_, file_);
}

void WavWriter::write(std::span<const std::int16_t> interleaved) {
    // Any trailing partial frame is dropped from the count.
    const sf_count_t frames = sf_count_t(interleaved.size() / std::size_t(channels_));
    if (sf_writef_short(file_, interleaved.data(), frames) != frames) fail("cannot write", path_, file_);
}

void WavWriter::close() {
    const int status = sf_close(file_);
    // Cleared before the throw so that the destructor cannot close the handle a second time.
    file_ = nullptr;
    // The handle is gone, so the status code itself is turned into text.
    if (status != 0) throw std::runtime_error("cannot write " + path_.string() + ": " + sf_error_number(status));
}

WavData read_wav_file(const std::filesystem::path& path) {
    WavReader reader(path);
    WavData data{reader.info().samplerate, reader.info().channels, {}};
    data.samples.resize(std::size_t(reader.info().frames) * std::size_t(data.channels));
    const std::size_t frames = reader.read(data.samples);
    // Shrinks the buffer to the frames actually read: if the header promised 48000 stereo frames
    // (96000 samples) and 47000 arrived, 94000 samples remain.
    data.samples.resize(frames * std::size_t(data.channels));
    return data;
}

void write_wav_file(const std::filesystem::path& path, const WavData& data, int format) {
    SF_INFO info{};
    info.samplerate = data.sample_rate;
    info.channels = data.channels;
    info.format = format;
    WavWriter writer(path, info);
    writer.write(data.samples);
    // Closing here lets a failure to complete the header throw, which the destructor would not
    // report.
    writer.close();
}

}  // namespace deep_filter
