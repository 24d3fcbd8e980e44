/*
 * Computes MD5 digests as lower-case hex, of a byte string, of a file read in 64 KiB pieces, and
 * of a password after conversion to Windows-1251, plus a bitwise CRC-16. HexOf is the last step
 * shared by the three digests.
 */
#include "core/digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "core/codepage.h"

namespace tv::core {

namespace {

std::string HexOf(const unsigned char* md, unsigned len) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        // High nibble first: the byte 0xA5 gives "a5".
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // An empty string, never a digest, signals failure.
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
    return HexOf(md, len);
}

std::optional<std::string> Md5HexOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    char buf[65536];
    // The last short read sets failbit but still has gcount bytes, which are hashed before the
    // loop ends.
    while (in) {
        in.read(buf, sizeof buf);
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(in.gcount())) != 1)
            return std::nullopt;
    }
    // bad() tells a read error apart from the end of file that ended the loop.
    if (in.bad()) return std::nullopt;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return std::nullopt;
    return HexOf(md, len);
}

std::string PasswordDigest(std::string_view passwordUtf8) {
    // Characters outside Windows-1251 become '?' before hashing, so passwords that differ only in
    // such characters give the same digest.
    return Md5Hex(ToCp1251(passwordUtf8));
}

uint16_t Crc16Xmodem(std::span<const uint8_t> bytes, uint16_t crc) {
    for (uint8_t b : bytes) {
        // Most significant bit first: the byte goes into the high half, then each of eight shifts
        // XORs in 0x1021 when a 1 bit leaves the top.
        crc ^= static_cast<uint16_t>(b) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint16_t Crc16Xmodem(std::string_view bytes) {
    return Crc16Xmodem(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tv::core
