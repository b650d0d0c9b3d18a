/*
 * Checks the front end compiled into the binary. Each EmbeddedFile holds Brotli data, a key
 * beginning with '/', and its decompressed size. The tests unpack every file and compare it byte
 * for byte with the build output under QA_UI_DIST, check that script_hashes lists the quoted
 * SHA-256 of the one script, and check the main tags of index.html.
 */
#include "lib/embedded_assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qa {
namespace {

// The buffer starts at served_size; the decoder sets size to the bytes it actually wrote, and the
// resize trims to that.
std::string unpack(const EmbeddedFile& f) {
    std::string out(f.served_size, '\0');
    std::size_t size = out.size();
    EXPECT_EQ(BrotliDecoderDecompress(f.brotli.size(), f.brotli.data(), &size, reinterpret_cast<uint8_t*>(out.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    out.resize(size);
    return out;
}

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(EmbeddedAssets, HoldTheBuiltFrontEndByteForByte) {
    const EmbeddedAssets assets = embedded_assets();
    const std::filesystem::path dist = QA_UI_DIST;
    std::size_t on_disk = 0;
    // Only regular files are counted; directories add 0 because the bool converts to 0 or 1.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dist)) on_disk += e.is_regular_file();
    ASSERT_EQ(assets.files.size(), on_disk);

    for (const EmbeddedFile& f : assets.files) {
        const std::string served = unpack(f);
        EXPECT_EQ(served.size(), f.served_size) << f.key;
        // substr(1) drops the key's leading slash so the key joins under dist instead of replacing
        // it.
        EXPECT_EQ(served, read(dist / std::string(f.key.substr(1)))) << f.key;
    }
    ASSERT_NE(assets.find("/index.html"), nullptr);
    EXPECT_EQ(assets.find("/missing.html"), nullptr);
}

TEST(EmbeddedAssets, ListTheScriptsSha256) {
    const EmbeddedAssets assets = embedded_assets();
    // libsodium must be initialised before its hash functions are used.
    ASSERT_EQ(sodium_init() >= 0, true);
    std::vector<std::string> expected;
    for (const EmbeddedFile& f : assets.files) {
        if (!f.key.ends_with(".js")) continue;
        const std::string served = unpack(f);
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(served.data()), served.size());
        char b64[64];
        sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
        expected.push_back("'sha256-" + std::string(b64) + "'");
    }
    ASSERT_EQ(expected.size(), 1u) << "the front end is one script";
    ASSERT_EQ(assets.script_hashes.size(), 1u);
    EXPECT_EQ(assets.script_hashes[0], expected[0]);
    // A 32-byte digest is 44 base64 characters with padding; adding the 8 characters of "'sha256-"
    // and the closing quote gives 53.
    EXPECT_EQ(assets.script_hashes[0].size(), 53u);
}

TEST(EmbeddedAssets, PageLoadsOneModuleScriptAndOneStyleSheet) {
    const EmbeddedAssets assets = embedded_assets();
    const std::string page = unpack(*assets.find("/index.html"));
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(page.find("<title>Quellotone Audio</title>"), std::string::npos);
    EXPECT_NE(page.find("<script type=\"module\" crossorigin src=\"/assets/index-"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"stylesheet\" crossorigin href=\"/assets/index-"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
}

}  // namespace
}  // namespace qa
