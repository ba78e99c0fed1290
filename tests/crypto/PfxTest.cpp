#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <filesystem>

#include "crypto/CryptoResult.h"
#include "crypto/NssPkcs12Check.h"
#include "crypto/RSAUtility.h"
#include "support/FakeDesktop.h"
#include "support/OpensslTool.h"
#include "support/TestPki.h"

namespace {

namespace fs = std::filesystem;
using namespace crypto_result;

class Pfx : public testing::Test {
  protected:
    // The key's file and text; the certificate's file and base64 DER.
    struct Customer {
        std::string keyPath, key, cert, b64;
    };
    static Customer make(const std::string& subject, const std::string& serial) {
        std::string keyPath;
        const std::string cert = pki->issue(pki->newRequest(subject, keyPath), serial);
        return {keyPath, OpensslTool::readText(keyPath), cert, pki->certBase64(cert)};
    }
    static void SetUpTestSuite() {
        pki = new TestPki();
        customer = make("/CN=A123456789-00/OU=RA/O=Bank/C=TW", "0x012A");
        stranger = make("/CN=B223456789-00", "0x77");
    }
    static void TearDownTestSuite() { delete pki; }

    void cacheKey(const std::string& name, const std::string& text) {
        util.checkAndMakeDir(util.getPrivateKeyFolder());
        OpensslTool::writeFile(util.getPrivateKeyFolder() + "/" + name, text);
    }
    // What openssl sees in a PFX: -info details on stderr, bags on stdout.
    std::string inspect(const std::string& path, const std::string& password) {
        return OpensslTool::run({"pkcs12", "-legacy", "-info", "-in", path, "-passin",
                                 "pass:" + password, "-nodes"},
                                true)
            .value_or("<openssl refused the file>");
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    int load(const std::string& path, const std::string& password) {
        StringMap info;
        const int rc = rsa.loadPfx(path, password, info);
        loaded = info;
        return rc;
    }

    static inline TestPki* pki = nullptr;
    static inline Customer customer, stranger;
    FakeDesktop desktop;
    CommonUtility util{desktop};
    RSAUtility rsa{util};
    std::string pfx = desktop.homePath() + "/certs/A123456789.pfx";
    std::string errMsg;
    StringMap loaded;
};

TEST_F(Pfx, WrittenFileUsesTheLegacyProtectionBrowsersImport) {
    const std::string bundle =
        pki->bundleBase64({pki->rootCert(), pki->issuingCert(), customer.cert});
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
    EXPECT_NE(user.value_or("").find("subject=CN = A123456789-00"), std::string::npos);
}

TEST_F(Pfx, BundleWithoutBasicConstraintsTakesTheFirstCertificate) {
    std::string key;
    const std::string plain = pki->issue(pki->newRequest("/CN=C323456789-00", key), "0x31", "");
    const std::string bundle = pki->bundleBase64({plain, pki->issuingCert()});
    ASSERT_EQ(rsa.savePfxFile(bundle, OpensslTool::readText(key), pfx, "pw"), 0);
    EXPECT_EQ(count(inspect(pfx, "pw"), "BEGIN CERTIFICATE"), 3);  // the first also in the chain
    ASSERT_EQ(load(pfx, "pw"), 0);
    EXPECT_EQ(loaded["cn"], "C323456789-00");
}

TEST_F(Pfx, OpensFilesOtherToolsWrote) {
    for (const auto& options : {std::vector<std::string>{"-legacy"}, std::vector<std::string>{}}) {
        const std::string path = pki->pkcs12(customer.cert, customer.keyPath, "pw", options);
        EXPECT_EQ(load(path, "pw"), 0) << options.size();
        EXPECT_EQ(loaded["serial"], "12A");
        EXPECT_EQ(load(path, "wrong"), kPfxWrongPassword) << options.size();
    }
}

TEST_F(Pfx, WritersRefuseBadInputAndWriteNothing) {
    const std::string& cert = customer.b64;
    const struct {
        std::string name;
        int result, expected;
    } cases[] = {
        {"another certificate's key", rsa.savePfxFile(cert, stranger.key, pfx, "pw"), kPfxNotBuilt},
        {"not a key", rsa.savePfxFile(cert, "-----BEGIN PRIVATE KEY-----\nAA==\n", pfx, "pw"),
         kPfxNotBuilt},
        {"certificate not base64", rsa.savePfxFile("@@", customer.key, pfx, "pw"),
         kPfxBadCertificate},
        {"no certificate", rsa.savePfxFile("", customer.key, pfx, "pw"), kFailed},
        {"export with a foreign key", rsa.exportP12ToFile(cert, stranger.key, pfx, "pw", errMsg),
         kPfxNotBuilt},
        {"export of garbage", rsa.exportP12ToFile("QUJD", customer.key, pfx, "pw", errMsg),
         kPfxNotBuilt},
        {"export without cache", rsa.exportP12ToFile(cert, std::nullopt, pfx, "pw", errMsg),
         kFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_FALSE(fs::exists(desktop.homePath() + "/certs"));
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
    std::string body;
    for (std::size_t at = key.find('\n') + 1; at < key.size() && key[at] != '-'; ++at) {
        if (key[at] != '\n') body += key[at];
    }
    const auto der = util.base64Decode(body);
    ASSERT_TRUE(der.has_value());
    // Cut inside the outer header, the version, the algorithm, the key's own header, the
    // modulus, and just before the end, where the modulus is whole but the key is not.
    int serial = 10;
    for (std::size_t cut : {std::size_t{1}, std::size_t{6}, std::size_t{14}, std::size_t{30},
                            std::size_t{100}, der->size() - 1}) {
        const Bytes part(der->begin(), der->begin() + static_cast<long>(cut));
        cacheKey("202401011200000" + std::to_string(++serial) + ".p8",
                 "-----BEGIN PRIVATE KEY-----\n" + util.base64Encode(part) +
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
// workflow must show, or the next run opens the file with the old password.
TEST_F(Pfx, ChangedPasswordIsTheOnlyOneAndAStoreThatCannotRecordItIsReported) {
    ASSERT_EQ(rsa.savePfxFile(customer.b64, customer.key, pfx, "old"), 0);
    EXPECT_EQ(rsa.changePwd(pfx, "wrong", "new"), kPfxWrongPassword);
    ASSERT_EQ(rsa.changePwd(pfx, "old", "new"), 0);
    EXPECT_EQ(load(pfx, "old"), kPfxWrongPassword);
    EXPECT_EQ(load(pfx, "new"), 0);
    std::string storedPath, storedPassword;
    ASSERT_TRUE(util.loadFromProperties("A123456789", storedPath, storedPassword));
    EXPECT_EQ(storedPath, pfx);
    EXPECT_EQ(storedPassword, "new");

    fs::remove(util.getPropertiesPath());
    fs::create_directory(util.getPropertiesPath());  // a folder where the store should be
    EXPECT_EQ(rsa.changePwd(pfx, "new", "N3w-Secret"), kPfxPasswordNotRecorded);
    EXPECT_EQ(load(pfx, "N3w-Secret"), 0);  // the file did change
}

// A PFX that pairs a certificate with another certificate's key under one local key ID,
// which no writer of ours, nor the openssl tool, would make.
Bytes mismatchedPfx(const std::string& certPem, const std::string& keyPem) {
    ossl::Bio certBio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
    ossl::Bio keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    ossl::X509Cert cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    ossl::Pkey key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    STACK_OF(PKCS12_SAFEBAG)* certBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    PKCS12_SAFEBAG* certBag = PKCS12_add_cert(&certBags, cert.get());
    PKCS12_SAFEBAG* keyBag =
        PKCS12_add_key(&keyBags, key.get(), 0, 2048, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "pw");
    ossl::SafeBagStack ownedCerts(certBags), ownedKeys(keyBags);
    const unsigned char id[] = {1, 2, 3, 4};
    PKCS12_add_localkeyid(certBag, const_cast<unsigned char*>(id), sizeof id);
    PKCS12_add_localkeyid(keyBag, const_cast<unsigned char*>(id), sizeof id);
    STACK_OF(PKCS7)* safes = nullptr;
    PKCS12_add_safe(&safes, certBags, -1, 0, "pw");
    PKCS12_add_safe(&safes, keyBags, -1, 0, "pw");
    ossl::Pkcs7Stack ownedSafes(safes);
    ossl::Pkcs12 p12(PKCS12_add_safes(safes, 0));
    PKCS12_set_mac(p12.get(), "pw", -1, nullptr, 0, 1, EVP_sha1());
    unsigned char* out = nullptr;
    const int length = i2d_PKCS12(p12.get(), &out);
    ossl::CryptoBuffer owned(reinterpret_cast<char*>(out));
    return Bytes(out, out + std::max(length, 0));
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
        pki->pkcs12(customer.cert, customer.keyPath, "pw", {"-keypbe", "aria-256-cbc"});
    const struct {
        const char* writer;
        int result;
    } cases[] = {
        {"save with key", aria.savePfxFile(customer.b64, customer.key, pfx, "pw")},
        {"save from cache", aria.savePfxFile(customer.b64, pfx, "pw")},
        {"export", aria.exportP12ToFile(customer.b64, std::nullopt, pfx, "pw", errMsg)},
        {"password change", aria.changePwd(pfx, "pw", "new")},
        {"backup copy", rsa.copyPfxFile(ariaPfx, "pw", pfx)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, kPfxNotReadBack) << c.writer;
    EXPECT_EQ(OpensslTool::readFile(pfx), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(pfx).parent_path()), {}), 1);
    EXPECT_EQ(count(desktop.logText(), "pfx not read back: key not decrypted\n"), 5)
        << desktop.logText();
    const std::string backup = desktop.homePath() + "/backup/cert.pfx";
    ASSERT_EQ(rsa.copyPfxFile(pfx, "pw", backup), kOk);
    EXPECT_EQ(OpensslTool::readFile(backup), previous);
    EXPECT_EQ(rsa.copyPfxFile(pfx, "wrong", backup), kPfxWrongPassword);
    // The second reader names what it expected.
    const Bytes strangerDer = util.base64Decode(stranger.b64).value_or(Bytes{});
    EXPECT_EQ(NssPkcs12Check::check(previous, "pw", strangerDer),
              NssPkcs12Check::Verdict::NotTheCertificate);
    EXPECT_EQ(NssPkcs12Check::check(previous, "PW", strangerDer),
              NssPkcs12Check::Verdict::MacRejected);
    const Bytes customerDer = util.base64Decode(customer.b64).value_or(Bytes{});
    EXPECT_EQ(
        NssPkcs12Check::check(mismatchedPfx(OpensslTool::readText(customer.cert), stranger.key),
                              "pw", customerDer),
        NssPkcs12Check::Verdict::KeyMismatch);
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
    unsigned char* out = nullptr;
    const int length = i2d_PKCS12(p12.get(), &out);
    ossl::CryptoBuffer owned(reinterpret_cast<char*>(out));
    return Bytes(out, out + std::max(length, 0));
}

TEST_F(Pfx, DiagnosisNamesWhyAFileDoesNotOpen) {
    const std::string home = desktop.homePath();
    const std::string good = pki->pkcs12(customer.cert, customer.keyPath, "pw", {"-legacy"});
    const Bytes der = OpensslTool::readFile(good);
    OpensslTool::writeFile(home + "/cut.pfx", Bytes(der.begin(), der.begin() + 400));
    OpensslTool::writeFile(home + "/notes.txt", std::string("not a pfx"));
    fs::create_directories(home + "/folder.pfx");  // a folder where a file should be is no file
    const Bytes sha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    const Bytes aes256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2a};
    const std::string macSha256 =
        pki->pkcs12(customer.cert, customer.keyPath, "pw", {"-legacy", "-macalg", "sha256"});
    OpensslTool::writeFile(home + "/mac.pfx",
                           withUnknownAlgorithm(OpensslTool::readFile(macSha256), sha256, false));
    const std::string pbes2 = pki->pkcs12(customer.cert, customer.keyPath, "pw",
                                          {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC"});
    OpensslTool::writeFile(home + "/cipher.pfx",
                           withUnknownAlgorithm(OpensslTool::readFile(pbes2), aes256, true));
    const struct {
        std::string path, password;
        int load;
        PfxFailure cause;
    } cases[] = {
        {good, "pw", kOk, PfxFailure::None},
        {home + "/missing.pfx", "pw", kFailed, PfxFailure::Missing},
        {home + "/folder.pfx", "pw", kFailed, PfxFailure::Missing},
        {customer.cert, "pw", kPfxNotPkcs12, PfxFailure::NotPkcs12},
        {customer.keyPath, "pw", kPfxNotPkcs12, PfxFailure::NotPkcs12},
        {home + "/notes.txt", "pw", kPfxNotPkcs12, PfxFailure::NotPkcs12},
        {home + "/cut.pfx", "pw", kPfxNotPkcs12, PfxFailure::Damaged},
        {good, "PW", kPfxWrongPassword, PfxFailure::WrongPassword},
        {home + "/mac.pfx", "pw", kPfxWrongPassword, PfxFailure::UnsupportedAlgorithm},
        {home + "/cipher.pfx", "pw", kPfxCannotOpen, PfxFailure::UnsupportedAlgorithm},
        {pki->pkcs12(customer.cert, "", "pw"), "pw", kPfxCannotOpen, PfxFailure::NoMatchingKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.path, c.password), c.load) << c.path;
        EXPECT_EQ(rsa.diagnosePfx(c.path, c.password), c.cause) << c.path;
    }
}

// A request whose common name is longer than the 64 characters the openssl tool allows: made
// here, with a raw UTF8String; the test CA then issues it. Returns the request PEM.
std::string longNameRequest(const std::string& cn, std::string& keyPem) {
    ossl::Pkey key(EVP_RSA_gen(2048));
    ossl::X509Req request(X509_REQ_new());
    X509_NAME* name = X509_REQ_get_subject_name(request.get());
    X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING,
                               reinterpret_cast<const unsigned char*>(cn.data()),
                               static_cast<int>(cn.size()), -1, 0);
    X509_REQ_set_pubkey(request.get(), key.get());
    X509_REQ_sign(request.get(), key.get(), EVP_sha256());
    ossl::Bio keyBio(BIO_new(BIO_s_mem())), requestBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_X509_REQ(requestBio.get(), request.get());
    auto text = [](BIO* bio) {
        char* data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        return std::string(data, static_cast<std::size_t>(length));
    };
    keyPem = text(keyBio.get());
    return text(requestBio.get());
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
        OpensslTool::writeFile(desktop.homePath() + "/long.csr", longNameRequest(cn, keyPem));
        const std::string cert = pki->issue(desktop.homePath() + "/long.csr", "0x40");
        ASSERT_EQ(rsa.savePfxFile(pki->certBase64(cert), keyPem, pfx, "pw"), 0) << cn;
        ASSERT_EQ(load(pfx, "pw"), 0);
        EXPECT_EQ(loaded["cn"], cn);
        std::string b64Cert, b64P12;
        ASSERT_EQ(rsa.loadPfx(pfx, "pw", b64Cert, b64P12, loaded), 0);  // the browser form too
        ASSERT_EQ(rsa.changePwd(pfx, "pw", "pw2"), 0);
        const std::string info = inspect(pfx, "pw2");
        EXPECT_NE(info.find("friendlyName: " + friendlyName + "\n"), std::string::npos) << info;
    }
}

TEST_F(Pfx, BrowserFormOpensWithTheUserIdNotThePassword) {
    ASSERT_EQ(rsa.savePfxFile(customer.b64, customer.key, pfx, "Pfx-pw"), 0);
    std::string b64Cert, b64P12;
    ASSERT_EQ(rsa.loadPfx(pfx, "Pfx-pw", b64Cert, b64P12, loaded), 0);
    EXPECT_EQ(b64Cert, customer.b64);
    const std::string browserPfx = desktop.homePath() + "/browser.p12";
    OpensslTool::writeFile(browserPfx, util.base64Decode(b64P12).value_or(Bytes{}));
    EXPECT_EQ(count(inspect(browserPfx, "A123456789"), "BEGIN PRIVATE KEY"), 1);
    EXPECT_EQ(inspect(browserPfx, "Pfx-pw"), "<openssl refused the file>");
}

}  // namespace
