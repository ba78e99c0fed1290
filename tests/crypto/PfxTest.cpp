#include <openssl/pem.h>

#include <algorithm>
#include <filesystem>

#include "crypto/CryptoResult.h"
#include "crypto/CryptoTest.h"
#include "crypto/NssPkcs12Check.h"

namespace {

namespace fs = std::filesystem;
using namespace crypto_result;

class Pfx : public CryptoTest {
  protected:
    static void SetUpTestSuite() {
        customer = issue("/CN=A123456789-00/OU=RA/O=Bank/C=TW", "0x012A");
        stranger = issue("/CN=B223456789-00", "0x77");
    }
    void cacheKey(const std::string& name, const std::string& text) {
        util.checkAndMakeDir(util.getPrivateKeyFolder());
        OpensslTool::writeFile(util.getPrivateKeyFolder() + "/" + name, text);
    }
    // What openssl sees in a PFX: -info details on stderr, bags on stdout.
    static std::string inspect(const std::string& path, const std::string& password) {
        return OpensslTool::run({"pkcs12", "-legacy", "-info", "-in", path, "-passin",
                                 "pass:" + password, "-nodes"},
                                true)
            .value_or("<openssl refused the file>");
    }
    int load(const std::string& path, const std::string& password) {
        loaded.clear();
        return rsa.loadPfx(path, password, loaded);
    }

    static inline Issued customer, stranger;
    std::string pfx = home + "/certs/A123456789.pfx";
    std::string errMsg;
    StringMap loaded;
};

// The user's certificate is the one that is no CA; in a bundle without basic constraints it
// is the first (which then goes into the chain too).
TEST_F(Pfx, WrittenFileUsesTheLegacyProtectionBrowsersImport) {
    const std::string bundle =
        pki().bundleBase64({pki().rootCert(), pki().issuingCert(), customer.cert});
    ASSERT_EQ(rsa.exportP12ToFile(bundle, customer.key, pfx, "Pw-1234", errMsg), 0);
    const std::string info = inspect(pfx, "Pw-1234");
    const std::pair<std::string, int> expected[] = {
        {"MAC: sha1, Iteration 1\n", 1},
        {"Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048", 1},
        {"PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2048", 1},
        {"BEGIN CERTIFICATE", 3},
        {"BEGIN PRIVATE KEY", 1},
        {"friendlyName: A123456789-00", 2},  // key and certificate
        {"localKeyID:", 2},
    };
    for (const auto& [what, n] : expected) EXPECT_EQ(count(info, what), n) << what << "\n" << info;
    auto user = OpensslTool::run(
        {"pkcs12", "-legacy", "-in", pfx, "-passin", "pass:Pw-1234", "-nokeys", "-clcerts"});
    EXPECT_TRUE(contains(user.value_or(""), "subject=CN = A123456789-00"));

    const Issued plain = issue("/CN=C323456789-00", "0x31", "");
    const std::string plainBundle = pki().bundleBase64({plain.cert, pki().issuingCert()});
    ASSERT_EQ(rsa.savePfxFile(plainBundle, plain.key, pfx, "pw"), 0);
    EXPECT_EQ(count(inspect(pfx, "pw"), "BEGIN CERTIFICATE"), 3);
    ASSERT_EQ(load(pfx, "pw"), 0);
    EXPECT_EQ(loaded["cn"], "C323456789-00");
}

TEST_F(Pfx, WritersRefuseBadInputAndWriteNothing) {
    const std::string& cert = customer.b64;
    const std::pair<int, int> cases[] = {
        {rsa.savePfxFile(cert, stranger.key, pfx, "pw"), kPfxNotBuilt},
        {rsa.savePfxFile("@@", customer.key, pfx, "pw"), kPfxBadCertificate},
        {rsa.savePfxFile("", customer.key, pfx, "pw"), kFailed},
        {rsa.exportP12ToFile(cert, stranger.key, pfx, "pw", errMsg), kPfxNotBuilt},
        {rsa.exportP12ToFile("QUJD", customer.key, pfx, "pw", errMsg), kPfxNotBuilt},
        {rsa.exportP12ToFile(cert, std::nullopt, pfx, "pw", errMsg), kFailed},  // no cache
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
    }
    EXPECT_FALSE(fs::exists(home + "/certs"));
}

// Only names of 17 digits and ".p8" are candidates; other keys, damaged ones and folders are
// passed over. Stale keys are ruled out by the modulus read off their DER, before anything is
// decoded: what that reading cannot follow must reach the decoder, never a wrong answer.
TEST_F(Pfx, CacheLookupFindsTheMatchingKeyInEveryLayoutAndPassesOverTheRest) {
    const std::string& key = customer.key;
    cacheKey("2024010112000012.p8", key);  // 16 digits
    cacheKey("20240101120000123.p8.bak", key);
    EXPECT_EQ(rsa.savePfxFile(customer.b64, pfx, "pw"), kFailed);  // no candidate at all
    cacheKey("20240101120000001.p8", stranger.key);
    cacheKey("20240101120000003.p8", "not a key at all");
    cacheKey("20240101120000004.p8", "");
    util.checkAndMakeDir(util.getPrivateKeyFolder() + "/20240101120000005.p8");
    cacheKey("20240101120000006.p8",
             "-----BEGIN PRIVATE KEY-----\n!!!!\n-----END PRIVATE KEY-----\n");
    const std::string der =
        OpensslTool::run({"pkey", "-in", customer.keyPath, "-outform", "DER"}).value_or("");
    // Cut inside the outer header, the version, the algorithm, the key's own header, the
    // modulus, and just before the end, where the modulus is whole but the key is not.
    int serial = 10;
    for (std::size_t cut : std::vector<std::size_t>{1, 6, 14, 30, 100, der.size() - 1}) {
        cacheKey("202401011200000" + std::to_string(++serial) + ".p8",
                 "-----BEGIN PRIVATE KEY-----\n" + util.base64Encode(der.substr(0, cut)) +
                     "\n-----END PRIVATE KEY-----\n");
    }
    EXPECT_EQ(rsa.savePfxFile(customer.b64, pfx, "pw"), kPfxNotBuilt);
    EXPECT_EQ(rsa.exportP12ToFile(customer.b64, std::nullopt, pfx, "pw", errMsg), kPfxNotBuilt);
    EXPECT_FALSE(fs::exists(pfx));

    std::string crlf;
    for (char c : key) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const auto& text : {key, crlf, "Bag Attributes\n    localKeyID: 01\n" + key}) {
        cacheKey("20240101120000099.p8", text);
        EXPECT_EQ(rsa.savePfxFile(customer.b64, pfx, "pw"), kOk) << text;
    }
    ASSERT_EQ(rsa.exportP12ToFile(customer.b64, "", pfx, "pw", errMsg), kOk);
    EXPECT_EQ(load(pfx, "pw"), kOk);
}

// The file has its new password already: a store still holding the old one is a failure the
// workflow must show, or the next run opens the file with the old password. The browser's
// form of the file opens with the user ID instead.
TEST_F(Pfx, ChangedPasswordIsTheOnlyOneAndAStoreThatCannotRecordItIsReported) {
    ASSERT_EQ(rsa.savePfxFile(customer.b64, customer.key, pfx, "old"), 0);
    EXPECT_EQ(rsa.changePwd(pfx, "wrong", "new"), kPfxWrongPassword);
    ASSERT_EQ(rsa.changePwd(pfx, "old", "new"), 0);
    EXPECT_EQ(load(pfx, "new"), 0);
    std::string storedPath, storedPassword, b64Cert, b64P12;
    ASSERT_TRUE(util.loadFromProperties("A123456789", storedPath, storedPassword));
    EXPECT_EQ(storedPath + "|" + storedPassword, pfx + "|new");

    ASSERT_EQ(rsa.loadPfx(pfx, "new", b64Cert, b64P12, loaded), 0);
    EXPECT_EQ(b64Cert, customer.b64);
    const std::string browserPfx = home + "/browser.p12";
    OpensslTool::writeFile(browserPfx, util.base64Decode(b64P12).value_or(Bytes{}));
    EXPECT_EQ(count(inspect(browserPfx, "A123456789"), "BEGIN PRIVATE KEY"), 1);

    fs::remove(util.getPropertiesPath());
    fs::create_directory(util.getPropertiesPath());  // a folder where the store should be
    EXPECT_EQ(rsa.changePwd(pfx, "new", "N3w-Secret"), kPfxPasswordNotRecorded);
    EXPECT_EQ(load(pfx, "N3w-Secret"), 0);  // the file did change
}

Bytes derOf(PKCS12* p12) {
    unsigned char* out = nullptr;
    const int length = i2d_PKCS12(p12, &out);
    ossl::CryptoBuffer owned(reinterpret_cast<char*>(out));
    return Bytes(out, out + std::max(length, 0));
}

// A PFX that pairs a certificate with another certificate's key under one local key ID,
// which no writer of ours, nor the openssl tool, would make.
Bytes mismatchedPfx(const std::string& certPem, const std::string& keyPem) {
    ossl::Bio certBio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
    ossl::Bio keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    ossl::X509Cert cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    ossl::Pkey key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    PKCS12_SAFEBAG* certBag = PKCS12_add_cert(&bags, cert.get());
    PKCS12_SAFEBAG* keyBag =
        PKCS12_add_key(&bags, key.get(), 0, 2048, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "pw");
    ossl::SafeBagStack ownedBags(bags);
    unsigned char id[] = {1, 2, 3, 4};
    PKCS12_add_localkeyid(certBag, id, sizeof id);
    PKCS12_add_localkeyid(keyBag, id, sizeof id);
    STACK_OF(PKCS7)* safes = nullptr;
    PKCS12_add_safe(&safes, bags, -1, 0, "pw");
    ossl::Pkcs7Stack ownedSafes(safes);
    ossl::Pkcs12 p12(PKCS12_add_safes(safes, 0));
    PKCS12_set_mac(p12.get(), "pw", -1, nullptr, 0, 1, EVP_sha1());
    return derOf(p12.get());
}

// NSS, which the browsers import with, has no ARIA, which OpenSSL writes without complaint:
// such a file must never replace one that works, whichever writer made it.
TEST_F(Pfx, AWriteThatNssCannotReadBackFailsAndKeepsThePreviousFile) {
    ASSERT_EQ(rsa.savePfxFile(customer.b64, customer.key, pfx, "pw"), 0);
    cacheKey("20240101120000001.p8", customer.key);
    const Bytes previous = OpensslTool::readFile(pfx);
    RSAUtility aria(util);
    PfxProtection protection;
    protection.keyPbe = NID_aria_256_cbc;
    aria.setPfxProtection(protection);
    const std::string ariaPfx =
        pki().pkcs12(customer.cert, customer.keyPath, "pw", {"-keypbe", "aria-256-cbc"});
    const int results[] = {
        aria.savePfxFile(customer.b64, customer.key, pfx, "pw"),
        aria.savePfxFile(customer.b64, pfx, "pw"),  // from the cache
        aria.exportP12ToFile(customer.b64, std::nullopt, pfx, "pw", errMsg),
        aria.changePwd(pfx, "pw", "new"),
        rsa.copyPfxFile(ariaPfx, "pw", pfx),  // the backup copy
    };
    for (int result : results) EXPECT_EQ(result, kPfxNotReadBack);
    EXPECT_EQ(OpensslTool::readFile(pfx), previous);
    EXPECT_EQ(count(desktop.logText(), "pfx not read back: key not decrypted\n"), 5)
        << desktop.logText();
    const std::string backup = home + "/backup/cert.pfx";
    ASSERT_EQ(rsa.copyPfxFile(pfx, "pw", backup), kOk);
    EXPECT_EQ(OpensslTool::readFile(backup), previous);
    EXPECT_EQ(rsa.copyPfxFile(pfx, "wrong", backup), kPfxWrongPassword);
    // The second reader names what it expected.
    using Verdict = NssPkcs12Check::Verdict;
    const Bytes strangerDer = util.base64Decode(stranger.b64).value_or(Bytes{});
    const Bytes mismatched = mismatchedPfx(OpensslTool::readText(customer.cert), stranger.key);
    EXPECT_EQ(NssPkcs12Check::check(previous, "pw", strangerDer), Verdict::NotTheCertificate);
    EXPECT_EQ(NssPkcs12Check::check(previous, "PW", strangerDer), Verdict::MacRejected);
    EXPECT_EQ(NssPkcs12Check::check(mismatched, "pw", *util.base64Decode(customer.b64)),
              Verdict::KeyMismatch);
}

// The MAC's digest, or the cipher of PBES2, replaced by an identifier nobody has assigned;
// the MAC then made afresh, so that only the algorithm is unknown.
Bytes withUnknownAlgorithm(Bytes der, const Bytes& oid, bool refreshMac) {
    Bytes unknown = oid;
    unknown.back() = 0x7f;
    for (auto at = std::search(der.begin(), der.end(), oid.begin(), oid.end()); at != der.end();
         at = std::search(at, der.end(), oid.begin(), oid.end())) {
        at = std::copy(unknown.begin(), unknown.end(), at);
    }
    if (!refreshMac) return der;
    const unsigned char* p = der.data();
    ossl::Pkcs12 p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    EXPECT_EQ(PKCS12_set_mac(p12.get(), "pw", -1, nullptr, 0, 2048, EVP_sha256()), 1);
    return derOf(p12.get());
}

// Files the openssl tool wrote, in its legacy and its current protection, open; the others
// are told apart by why they do not.
TEST_F(Pfx, DiagnosisNamesWhyAFileDoesNotOpen) {
    const std::string legacy = pki().pkcs12(customer.cert, customer.keyPath, "pw", {"-legacy"});
    const std::string modern = pki().pkcs12(customer.cert, customer.keyPath, "pw");
    const Bytes der = OpensslTool::readFile(legacy);
    OpensslTool::writeFile(home + "/cut.pfx", Bytes(der.begin(), der.begin() + 400));
    const Bytes sha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    const Bytes aes256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2a};
    const std::string macSha256 =
        pki().pkcs12(customer.cert, customer.keyPath, "pw", {"-legacy", "-macalg", "sha256"});
    OpensslTool::writeFile(home + "/mac.pfx",
                           withUnknownAlgorithm(OpensslTool::readFile(macSha256), sha256, false));
    const std::string pbes2 = pki().pkcs12(customer.cert, customer.keyPath, "pw",
                                           {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC"});
    OpensslTool::writeFile(home + "/cipher.pfx",
                           withUnknownAlgorithm(OpensslTool::readFile(pbes2), aes256, true));
    const struct {
        std::string path, password;
        int load;
        PfxFailure cause;
    } cases[] = {
        {legacy, "pw", kOk, PfxFailure::None},
        {modern, "pw", kOk, PfxFailure::None},
        {home + "/missing.pfx", "pw", kFailed, PfxFailure::Missing},
        {customer.cert, "pw", kPfxNotPkcs12, PfxFailure::NotPkcs12},
        {home + "/cut.pfx", "pw", kPfxNotPkcs12, PfxFailure::Damaged},
        {legacy, "PW", kPfxWrongPassword, PfxFailure::WrongPassword},
        {home + "/mac.pfx", "pw", kPfxWrongPassword, PfxFailure::UnsupportedAlgorithm},
        {home + "/cipher.pfx", "pw", kPfxCannotOpen, PfxFailure::UnsupportedAlgorithm},
        {pki().pkcs12(customer.cert, "", "pw"), "pw", kPfxCannotOpen, PfxFailure::NoMatchingKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.path, c.password), c.load) << c.path;
        EXPECT_EQ(rsa.diagnosePfx(c.path, c.password), c.cause) << c.path;
    }
}

// A request whose common name is longer than the 64 characters the openssl tool allows: made
// here, with a raw UTF8String; the test CA then issues it. Returns the request's path.
std::string longNameRequest(const std::string& cn, const std::string& path, std::string& keyPem) {
    ossl::Pkey key(EVP_RSA_gen(2048));
    ossl::X509Req request(X509_REQ_new());
    X509_NAME_add_entry_by_NID(X509_REQ_get_subject_name(request.get()), NID_commonName,
                               V_ASN1_UTF8STRING, reinterpret_cast<const unsigned char*>(cn.data()),
                               static_cast<int>(cn.size()), -1, 0);
    X509_REQ_set_pubkey(request.get(), key.get());
    X509_REQ_sign(request.get(), key.get(), EVP_sha256());
    ossl::Bio keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(keyBio.get(), &data);
    keyPem.assign(data, static_cast<std::size_t>(length));
    ossl::Bio requestBio(BIO_new_file(path.c_str(), "w"));
    PEM_write_bio_X509_REQ(requestBio.get(), request.get());
    return path;
}

// The friendly name, a BMPString of the common name, is cut to 255 bytes where a character
// begins ("A" and 85 three-byte characters are 256 bytes: a cut at 255 fell inside the last),
// and characters outside the BMP, which a BMPString cannot hold, are left out.
TEST_F(Pfx, FriendlyNameIsCutAtACharacterBoundary) {
    std::string longName = "A";
    for (int i = 0; i < 85; ++i) longName += "中";
    const std::string extB = "王\xf0\xa0\x80\x80明";  // U+20000 between two BMP characters
    // The openssl tool prints each UTF-16 unit of the name as its low byte: 中 (U+4E2D) as
    // "-", 王 (U+738B) as 0x8B, 明 (U+660E) as 0x0E.
    const std::pair<std::string, std::string> cases[] = {{longName, "A" + std::string(84, '-')},
                                                         {extB, "\x8b\x0e"}};
    for (const auto& [cn, friendlyName] : cases) {
        std::string keyPem;
        const std::string cert =
            pki().issue(longNameRequest(cn, home + "/long.csr", keyPem), "0x40");
        ASSERT_EQ(rsa.savePfxFile(pki().certBase64(cert), keyPem, pfx, "pw"), 0) << cn;
        ASSERT_EQ(load(pfx, "pw"), 0);
        EXPECT_EQ(loaded["cn"], cn);
        const std::string info = inspect(pfx, "pw");
        EXPECT_TRUE(contains(info, "friendlyName: " + friendlyName + "\n")) << info;
    }
}

}  // namespace
