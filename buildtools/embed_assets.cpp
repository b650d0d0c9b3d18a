// Build step: turns the built front end (ui/dist) into a C++ source holding one
// brotli stream per file and the SHA-256 hash list of its scripts.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string brotli(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        std::cerr << "brotli compression failed\n";
        std::exit(1);
    }
    out.resize(size);
    return out;
}

std::string sha256_source(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char b64[64];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

std::string c_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || sodium_init() < 0) {
        std::cerr << "usage: embed_assets <dist folder> <output.cpp>\n";
        return 2;
    }
    const fs::path dist = argv[1];
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dist))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());

    std::ostringstream src;
    src << "// Generated from the built front end; do not edit.\n"
        << "#include \"lib/embedded_assets.h\"\n\nnamespace qa {\n\nnamespace {\n\n";
    std::ostringstream table, hashes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string data = read_file(files[i]);
        const std::string packed = brotli(data);
        const std::string key = "/" + fs::relative(files[i], dist).generic_string();
        src << "const std::uint8_t file" << i << "[] = {";
        for (std::size_t k = 0; k < packed.size(); ++k) {
            if (k % 24 == 0) src << "\n";
            src << static_cast<unsigned>(static_cast<unsigned char>(packed[k])) << ",";
        }
        src << "\n};\n\n";
        table << "    {" << c_string(key) << ", file" << i << ", " << data.size() << "},\n";
        if (key.ends_with(".js")) hashes << "    " << c_string(sha256_source(data)) << ",\n";
    }
    src << "const EmbeddedFile files[] = {\n" << table.str() << "};\n\n"
        << "const std::string_view script_hashes[] = {\n" << hashes.str() << "};\n\n"
        << "}  // namespace\n\nEmbeddedAssets embedded_assets() { return {files, script_hashes}; }\n\n"
        << "}  // namespace qa\n";

    std::ofstream(argv[2], std::ios::binary) << src.str();
    return 0;
}
