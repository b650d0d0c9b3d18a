#include "tools/audio_file.h"

#include <gtest/gtest.h>

#include <set>

namespace qa {
namespace {

TEST(IsAudioFile, DecidesByTheFinalComponentsExtension) {
    struct Case {
        const char* path;
        bool audio;
    } cases[] = {
        {"/home/u/Take 1.WAV", true},
        {"song.Mp3", true},
        {"notes.wav.txt", false},
        {"archive.tar.flac", true},
        {".wav", false},  // a leading dot starts no extension
        {"/music/.wav", false},
        {"..wav", true},
        {"wav", false},
        {"take.", false},
        {"/home/u/Music/", false},
        {"/home/u/Music.wav/", true},  // trailing separators are ignored
        {"//srv//a.flac//", true},
        {"/home/u/a.ogg/.", true},  // and so are "." components
        {"/a/.", false},
        {"/a.wav/..", false},
        {"..", false},
        {".", false},
        {"/", false},
        {"", false},
        {"music.wav/take", false},
        {"x.wav ", false},
        {"x.TA\u212A", true},             // KELVIN SIGN lower-cases to k: tak
        {"x.A\u0130FF", false},           // U+0130 lower-cases to i plus a combining dot
        {"x.\uFF37\uFF21\uFF36", false},  // fullwidth WAV stays fullwidth
        {"x.wa\xff", false},              // not valid UTF-8
        {"x.\xe2\x84", false},            // a Kelvin sign cut short
        {"\xff.wav", true},               // only the extension has to be valid
    };
    for (const auto& c : cases) EXPECT_EQ(is_audio_file(c.path), c.audio) << '"' << c.path << '"';
}

TEST(IsAudioFile, TakesEveryListedExtensionInAnyCase) {
    EXPECT_EQ(std::set<std::string_view>(AUDIO_EXTENSIONS.begin(), AUDIO_EXTENSIONS.end()).size(), 42u);
    for (std::string_view ext : AUDIO_EXTENSIONS) {
        std::string upper(ext);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(is_audio_file("a." + std::string(ext))) << ext;
        EXPECT_TRUE(is_audio_file("a." + upper)) << upper;
    }
}

}  // namespace
}  // namespace qa
