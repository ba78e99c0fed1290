#include "crypto/PrivateKeyCache.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END PRIVATE KEY-----";
// rsaEncryption, 1.2.840.113549.1.1.1, as DER content octets.
constexpr unsigned char kRsaOid[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};

bool isCacheName(std::string_view name) {
    return name.size() == 20 && name.substr(17) == ".p8" &&
           std::all_of(name.begin(), name.begin() + 17,
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Modulus and public exponent, big-endian without leading zero bytes.
struct RsaPublic {
    Bytes n;
    Bytes e;
    bool operator==(const RsaPublic&) const = default;
};

Bytes magnitude(const unsigned char* p, long length) {
    while (length > 0 && *p == 0) ++p, --length;
    return Bytes(p, p + length);
}

std::optional<RsaPublic> publicHalf(const EVP_PKEY* key) {
    if (EVP_PKEY_is_a(key, "RSA") != 1) return std::nullopt;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    const bool ok = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
                    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1;
    ossl::Bignum ownedN(n), ownedE(e);
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    RsaPublic half{Bytes(static_cast<std::size_t>(BN_num_bytes(n))),
                   Bytes(static_cast<std::size_t>(BN_num_bytes(e)))};
    BN_bn2bin(n, half.n.data());
    BN_bn2bin(e, half.e.data());
    return half;
}

// Steps over one DER element of the given universal tag and form, giving its content.
bool element(const unsigned char*& p, const unsigned char* end, int wantTag, bool constructed,
             const unsigned char*& content, long& length) {
    if (p >= end) return false;
    const unsigned char* q = p;
    int tag = 0;
    int cls = 0;
    const int form = ASN1_get_object(&q, &length, &tag, &cls, end - p);
    if ((form & 0x80) != 0) {
        ERR_clear_error();
        return false;
    }
    // Bit 0 marks an indefinite length, which DER never uses.
    if (cls != V_ASN1_UNIVERSAL || tag != wantTag || (form & 1) != 0 ||
        ((form & V_ASN1_CONSTRUCTED) != 0) != constructed) {
        return false;
    }
    content = q;
    p = q + length;
    return true;
}

// n and e of a PKCS#8 RSA private key: PrivateKeyInfo { version, algorithm, OCTET STRING
// RSAPrivateKey { version, modulus, publicExponent, ... } }.
std::optional<RsaPublic> publicHalfOfDer(const Bytes& der) {
    const unsigned char* p = der.data();
    const unsigned char* end = p + der.size();
    const unsigned char* c = nullptr;
    long length = 0;
    if (!element(p, end, V_ASN1_SEQUENCE, true, c, length)) return std::nullopt;
    end = p;
    p = c;
    if (!element(p, end, V_ASN1_INTEGER, false, c, length) ||
        !element(p, end, V_ASN1_SEQUENCE, true, c, length)) {
        return std::nullopt;
    }
    const unsigned char* algorithm = c;
    const unsigned char* oid = nullptr;
    if (!element(algorithm, p, V_ASN1_OBJECT, false, oid, length) ||
        !std::equal(oid, oid + length, std::begin(kRsaOid), std::end(kRsaOid)) ||
        !element(p, end, V_ASN1_OCTET_STRING, false, c, length)) {
        return std::nullopt;
    }
    p = c;
    end = c + length;
    if (!element(p, end, V_ASN1_SEQUENCE, true, c, length)) return std::nullopt;
    end = p;
    p = c;
    const unsigned char* n = nullptr;
    const unsigned char* e = nullptr;
    long nLength = 0;
    long eLength = 0;
    if (!element(p, end, V_ASN1_INTEGER, false, c, length) ||
        !element(p, end, V_ASN1_INTEGER, false, n, nLength) ||
        !element(p, end, V_ASN1_INTEGER, false, e, eLength)) {
        return std::nullopt;
    }
    return RsaPublic{magnitude(n, nLength), magnitude(e, eLength)};
}

// n and e read straight off the text, when it is plainly one PKCS#8 RSA key in PEM as the
// cache holds them; nothing when the text is anything else, which the decoder then judges.
std::optional<RsaPublic> publicHalfOfPem(std::string_view text) {
    std::size_t begin = text.find("-----BEGIN ");
    if (begin == std::string_view::npos || (begin > 0 && text[begin - 1] != '\n') ||
        text.substr(begin, kBegin.size()) != kBegin) {
        return std::nullopt;
    }
    begin += kBegin.size();
    const std::size_t end = text.find(kEnd, begin);
    if (end == std::string_view::npos) return std::nullopt;
    std::string body(end - begin, '\0');
    std::size_t used = 0;
    for (char c : text.substr(begin, end - begin)) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (!isBase64(c)) return std::nullopt;  // PEM headers, say
        body[used++] = c;
    }
    body.resize(used);
    // Padding only at the very end, where every base64 reader agrees on its meaning.
    const std::size_t firstPad = body.find('=');
    const std::size_t padding = firstPad == std::string::npos ? 0 : body.size() - firstPad;
    if (body.empty() || body.size() % 4 != 0 || padding > 2 ||
        (padding > 0 && body.find_first_not_of('=', firstPad) != std::string::npos)) {
        return std::nullopt;
    }
    Bytes der(body.size() / 4 * 3);
    const int decoded =
        EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size()));
    if (decoded != static_cast<int>(der.size())) {
        ERR_clear_error();
        return std::nullopt;
    }
    der.resize(der.size() - padding);
    return publicHalfOfDer(der);
}

// The cache holds only what createCSR wrote: PKCS#8 PEM of RSA keys. A decoder told so skips
// the trial of every other format. Anything else reads as no key.
ossl::Pkey readCachedKey(const std::string& pem) {
    EVP_PKEY* raw = nullptr;
    ossl::DecoderCtx decoder(OSSL_DECODER_CTX_new_for_pkey(&raw, "PEM", "PrivateKeyInfo", "RSA",
                                                           EVP_PKEY_KEYPAIR, nullptr, nullptr));
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    std::size_t length = pem.size();
    if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return ossl::Pkey(raw);
}

}  // namespace

std::vector<std::string> PrivateKeyCache::candidates() const {
    std::vector<std::string> paths;
    std::error_code error;
    std::filesystem::directory_iterator it(util_.getPrivateKeyFolder(), error);
    if (error) return paths;
    for (const auto& entry : it) {
        if (isCacheName(entry.path().filename().native())) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A large cache is mostly stale keys. Their modulus, read off the DER, rules each of them out
// at a fraction of the cost of decoding the key; only a file whose modulus matches, or that
// cannot be read that way, is decoded and compared in full.
ossl::Pkey PrivateKeyCache::find(X509* cert, const std::vector<std::string>& candidates,
                                 bool& triedAny) const {
    triedAny = false;
    EVP_PKEY* certKey = X509_get0_pubkey(cert);
    if (certKey == nullptr) return nullptr;
    const auto wanted = publicHalf(certKey);
    for (const auto& path : candidates) {
        auto text = util_.getFileAsStr(path);
        if (!text || text->empty()) continue;
        triedAny = true;
        if (wanted) {
            const auto found = publicHalfOfPem(*text);
            if (found && !(*found == *wanted)) continue;
        }
        auto key = readCachedKey(*text);
        if (!key || EVP_PKEY_eq(certKey, key.get()) != 1) {
            ERR_clear_error();
            continue;
        }
        return key;
    }
    return nullptr;
}
