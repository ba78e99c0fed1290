#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <filesystem>

#include "crypto/CryptoResult.h"
#include "crypto/RSAUtility.h"
#include "support/FakeDesktop.h"
#include "support/OpensslTool.h"
#include "support/TestPki.h"

namespace {

namespace fs = std::filesystem;
using namespace crypto_result;

struct Customer {
    std::string key;   // PKCS#8 PEM file
    std::string cert;  // PEM file, issued CA:FALSE by the issuing CA
};

class Pfx : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        pki = new TestPki();
        std::string key;
        auto request = pki->newRequest("/CN=A123456789-00/OU=RA/O=Bank/C=TW", key);
        customer = new Customer{key, pki->issue(request, "0x012A")};
        auto other = pki->newRequest("/CN=B223456789-00", key);
        stranger = new Customer{key, pki->issue(other, "0x77")};
    }
    static void TearDownTestSuite() {
        delete pki;
        delete customer;
        delete stranger;
    }

    std::string keyText(const Customer& c) {
        auto bytes = OpensslTool::readFile(c.key);
        return std::string(bytes.begin(), bytes.end());
    }
    void cacheKey(const std::string& name, const std::string& text) {
        util.checkAndMakeDir(util.getPrivateKeyFolder());
        OpensslTool::writeFile(util.getPrivateKeyFolder() + "/" + name, text);
    }
    // What openssl sees in a PFX: -info details on stderr, bags on stdout.
    std::string inspect(const std::string& path, const std::string& password) {
        return OpensslTool::runAll({"pkcs12", "-legacy", "-info", "-in", path, "-passin",
                                    "pass:" + password, "-nodes"})
            .value_or("<openssl refused the file>");
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    static TestPki* pki;
    static Customer* customer;
    static Customer* stranger;
    FakeDesktop desktop;
    CommonUtility util{desktop};
    RSAUtility rsa{util};
    std::string pfx = desktop.homePath() + "/certs/A123456789.pfx";
    std::string errMsg;
};

TestPki* Pfx::pki = nullptr;
Customer* Pfx::customer = nullptr;
Customer* Pfx::stranger = nullptr;

TEST_F(Pfx, WrittenFileUsesTheLegacyProtectionBrowsersImport) {
    const std::string bundle =
        pki->bundleBase64({pki->rootCert(), pki->issuingCert(), customer->cert});
    ASSERT_EQ(rsa.exportP12ToFile(bundle, keyText(*customer), pfx, "Pw-1234", errMsg), 0);
    const std::string info = inspect(pfx, "Pw-1234");
    EXPECT_NE(info.find("MAC: sha1, Iteration 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2048"),
              std::string::npos)
        << info;
    EXPECT_EQ(count(info, "BEGIN CERTIFICATE"), 3) << info;
    EXPECT_EQ(count(info, "BEGIN PRIVATE KEY"), 1) << info;
    EXPECT_EQ(count(info, "friendlyName: A123456789-00"), 2) << info;  // key and certificate
    EXPECT_EQ(count(info, "localKeyID:"), 2) << info;
    auto user = OpensslTool::run(
        {"pkcs12", "-legacy", "-in", pfx, "-passin", "pass:Pw-1234", "-nokeys", "-clcerts"});
    EXPECT_NE(user->find("subject=CN = A123456789-00"), std::string::npos) << *user;
}

TEST_F(Pfx, BundleWithoutBasicConstraintsTakesTheFirstCertificate) {
    std::string key;
    auto request = pki->newRequest("/CN=C323456789-00", key);
    const std::string plain = pki->issue(request, "0x31", "");  // no extensions at all
    const std::string bundle = pki->bundleBase64({plain, pki->issuingCert()});
    auto keyBytes = OpensslTool::readFile(key);
    ASSERT_EQ(rsa.savePfxFile(bundle, std::string(keyBytes.begin(), keyBytes.end()), pfx, "pw"), 0);
    const std::string info = inspect(pfx, "pw");
    EXPECT_EQ(count(info, "BEGIN CERTIFICATE"), 3) << info;  // the first one also in the chain
    StringMap certInfo;
    ASSERT_EQ(rsa.loadPfx(pfx, "pw", certInfo), 0);
    EXPECT_EQ(certInfo["cn"], "C323456789-00");
}

TEST_F(Pfx, OpensFilesOtherToolsWrote) {
    const std::string chain = pki->concat({pki->issuingCert(), pki->rootCert()});
    for (bool legacy : {true, false}) {
        const std::string path = pki->file(legacy ? "legacy.pfx" : "modern.pfx");
        std::vector<std::string> args{"pkcs12",   "-export",      "-inkey",    customer->key,
                                      "-in",      customer->cert, "-certfile", chain,
                                      "-passout", "pass:pw",      "-out",      path};
        if (legacy) args.push_back("-legacy");
        ASSERT_TRUE(OpensslTool::run(args).has_value());
        StringMap certInfo;
        EXPECT_EQ(rsa.loadPfx(path, "pw", certInfo), 0) << path;
        EXPECT_EQ(certInfo["serial"], "12A");
        EXPECT_EQ(rsa.loadPfx(path, "wrong", certInfo), kPfxWrongPassword) << path;
    }
}

TEST_F(Pfx, ReadersTellMissingDamagedAndLockedFilesApart) {
    ASSERT_EQ(rsa.savePfxFile(pki->certBase64(customer->cert), keyText(*customer), pfx, "pw"), 0);
    StringMap certInfo;
    EXPECT_EQ(rsa.loadPfx(desktop.homePath() + "/missing.pfx", "pw", certInfo), kFailed);
    OpensslTool::writeFile(desktop.homePath() + "/notes.txt", std::string("not a pfx"));
    EXPECT_EQ(rsa.loadPfx(desktop.homePath() + "/notes.txt", "pw", certInfo), kPfxNotPkcs12);
    EXPECT_EQ(rsa.checkPfxFile(pfx, "PW", "ignored", "ignored"), kPfxWrongPassword);
    EXPECT_EQ(rsa.checkPfxFile(pfx, "pw", "ignored", "ignored"), kOk);
}

TEST_F(Pfx, WritersRefuseBadInputAndWriteNothing) {
    const std::string cert = pki->certBase64(customer->cert);
    struct Case {
        std::string name;
        int result;
        int expected;
    };
    const std::vector<Case> cases{
        {"another certificate's key", rsa.savePfxFile(cert, keyText(*stranger), pfx, "pw"),
         kPfxNotBuilt},
        {"not a key", rsa.savePfxFile(cert, "-----BEGIN PRIVATE KEY-----\nAA==\n", pfx, "pw"),
         kPfxNotBuilt},
        {"certificate not base64", rsa.savePfxFile("@@", keyText(*customer), pfx, "pw"),
         kPfxBadCertificate},
        {"no certificate", rsa.savePfxFile("", keyText(*customer), pfx, "pw"), kFailed},
        {"export with a foreign key",
         rsa.exportP12ToFile(cert, keyText(*stranger), pfx, "pw", errMsg), kPfxNotBuilt},
        {"export of garbage", rsa.exportP12ToFile("QUJD", keyText(*customer), pfx, "pw", errMsg),
         kPfxNotBuilt},
        {"export without cache", rsa.exportP12ToFile(cert, std::nullopt, pfx, "pw", errMsg),
         kFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_FALSE(fs::exists(desktop.homePath() + "/certs"));
}

TEST_F(Pfx, CacheLookupFindsTheOneMatchingKey) {
    const std::string cert = pki->certBase64(customer->cert);
    cacheKey("20240101120000001.p8", keyText(*stranger));
    cacheKey("20240101120000002.p8", keyText(*customer));
    cacheKey("20240101120000003.p8", "not a key at all");
    ASSERT_EQ(rsa.exportP12ToFile(cert, "", pfx, "pw", errMsg), 0);
    StringMap certInfo;
    ASSERT_EQ(rsa.loadPfx(pfx, "pw", certInfo), 0);
    EXPECT_EQ(count(inspect(pfx, "pw"), "BEGIN PRIVATE KEY"), 1);
    fs::remove(pfx);
    ASSERT_EQ(rsa.savePfxFile(cert, pfx, "pw2"), 0);
    EXPECT_EQ(rsa.loadPfx(pfx, "pw2", certInfo), 0);
}

TEST_F(Pfx, CacheLookupIgnoresNamesOutsideThePatternAndForeignKeys) {
    const std::string cert = pki->certBase64(customer->cert);
    cacheKey("2024010112000012.p8", keyText(*customer));  // 16 digits
    cacheKey("20240101120000123.p8.bak", keyText(*customer));
    EXPECT_EQ(rsa.savePfxFile(cert, pfx, "pw"), kFailed);  // no candidate at all
    cacheKey("20240101120000124.p8", keyText(*stranger));
    cacheKey("20240101120000125.p8", "");
    EXPECT_EQ(rsa.savePfxFile(cert, pfx, "pw"), kPfxNotBuilt);
    EXPECT_EQ(rsa.exportP12ToFile(cert, std::nullopt, pfx, "pw", errMsg), kPfxNotBuilt);
    EXPECT_FALSE(fs::exists(pfx));
}

// Stale keys are ruled out by the modulus read off their DER, before anything is decoded.
// What that reading cannot follow must reach the decoder, never a wrong answer.
TEST_F(Pfx, CacheLookupSkipsDamagedKeysAndFindsTheKeyInEveryLayoutTheDecoderReads) {
    const std::string cert = pki->certBase64(customer->cert);
    const std::string key = keyText(*customer);
    std::string body;
    for (std::size_t at = key.find('\n') + 1; at < key.size() && key[at] != '-'; ++at) {
        if (key[at] != '\n') body += key[at];
    }
    const auto der = util.base64Decode(body);
    ASSERT_TRUE(der.has_value());
    // Cut inside the outer header, the version, the algorithm, the key's own header, the
    // modulus, and just before the end, where the modulus is whole but the key is not.
    int serial = 0;
    auto name = [&serial] { return "202401011200000" + std::to_string(10 + ++serial) + ".p8"; };
    for (std::size_t cut : {std::size_t{1}, std::size_t{6}, std::size_t{14}, std::size_t{30},
                            std::size_t{100}, der->size() - 1}) {
        const Bytes part(der->begin(), der->begin() + static_cast<long>(cut));
        cacheKey(name(), "-----BEGIN PRIVATE KEY-----\n" + util.base64Encode(part) +
                             "\n-----END PRIVATE KEY-----\n");
    }
    cacheKey(name(), "-----BEGIN PRIVATE KEY-----\n!!!!\n-----END PRIVATE KEY-----\n");
    EXPECT_EQ(rsa.savePfxFile(cert, pfx, "pw"), kPfxNotBuilt);

    std::string crlf;
    for (char c : key) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<std::pair<std::string, std::string>> layouts{
        {"as written", key},
        {"CRLF line ends", crlf},
        {"text before the armour", "Bag Attributes\n    localKeyID: 01\n" + key},
    };
    for (const auto& [layout, text] : layouts) {
        cacheKey("20240101120000099.p8", text);
        EXPECT_EQ(rsa.savePfxFile(cert, pfx, "pw"), kOk) << layout;
    }
}

TEST_F(Pfx, ChangedPasswordIsTheOnlyOneAndIsRecorded) {
    ASSERT_EQ(rsa.savePfxFile(pki->certBase64(customer->cert), keyText(*customer), pfx, "old"), 0);
    EXPECT_EQ(rsa.changePwd(pfx, "wrong", "new"), kPfxWrongPassword);
    ASSERT_EQ(rsa.changePwd(pfx, "old", "new"), 0);
    StringMap certInfo;
    EXPECT_EQ(rsa.loadPfx(pfx, "old", certInfo), kPfxWrongPassword);
    EXPECT_EQ(rsa.loadPfx(pfx, "new", certInfo), 0);
    std::string storedPath, storedPassword;
    ASSERT_TRUE(util.loadFromProperties("A123456789", storedPath, storedPassword));
    EXPECT_EQ(storedPath, pfx);
    EXPECT_EQ(storedPassword, "new");
}

// The file has its new password already: a store still holding the old one is a failure the
// workflow must show, or the next run opens the file with the old password.
TEST_F(Pfx, AStoreThatCannotBeWrittenAfterAPasswordChangeIsReported) {
    ASSERT_EQ(rsa.savePfxFile(pki->certBase64(customer->cert), keyText(*customer), pfx, "old"), 0);
    fs::create_directory(util.getPropertiesPath());  // a folder where the store should be
    EXPECT_EQ(rsa.changePwd(pfx, "old", "N3w-Secret"), kPfxPasswordNotRecorded);
    StringMap certInfo;
    EXPECT_EQ(rsa.loadPfx(pfx, "N3w-Secret", certInfo), 0);  // the file did change
    // Neither the ID number nor the passwords reach the log.
    const std::string log = desktop.logText();
    EXPECT_NE(log.find("idno=A********9"), std::string::npos) << log;
    EXPECT_EQ(log.find("A123456789"), std::string::npos) << log;
    EXPECT_EQ(log.find("N3w-Secret"), std::string::npos) << log;
}

// A folder where a file should be is no file: every reader reports it with its usual code.
TEST_F(Pfx, FoldersInPlaceOfFilesAreReportedNotThrown) {
    fs::create_directories(pfx);
    StringMap certInfo;
    EXPECT_EQ(rsa.checkPfxFile(pfx, "pw", "", ""), kFailed);
    fs::remove(pfx);
    const std::string cert = pki->certBase64(customer->cert);
    util.checkAndMakeDir(util.getPrivateKeyFolder() + "/20240101120000001.p8");
    cacheKey("20240101120000002.p8", keyText(*customer));
    EXPECT_EQ(rsa.savePfxFile(cert, pfx, "pw"), 0);
    EXPECT_EQ(rsa.loadPfx(pfx, "pw", certInfo), 0);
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
    struct Case {
        std::string cn, friendlyName;
    };
    const std::vector<Case> cases{{longName, "A" + std::string(84, '-')}, {extB, "\x8b\x0e"}};
    for (const auto& c : cases) {
        std::string keyPem;
        const std::string cert = pki->issueFromText(longNameRequest(c.cn, keyPem), "0x40");
        ASSERT_EQ(rsa.savePfxFile(pki->certBase64(cert), keyPem, pfx, "pw"), 0) << c.cn;
        StringMap certInfo;
        std::string b64Cert, b64P12;
        ASSERT_EQ(rsa.loadPfx(pfx, "pw", b64Cert, b64P12, certInfo), 0);  // the browser form too
        ASSERT_EQ(rsa.changePwd(pfx, "pw", "pw2"), 0);
        const std::string info = inspect(pfx, "pw2");
        EXPECT_NE(info.find("friendlyName: " + c.friendlyName + "\n"), std::string::npos) << info;
    }
}

TEST_F(Pfx, BrowserFormOpensWithTheUserIdNotThePassword) {
    ASSERT_EQ(rsa.savePfxFile(pki->certBase64(customer->cert), keyText(*customer), pfx, "Pfx-pw"),
              0);
    std::string b64Cert, b64P12;
    StringMap certInfo;
    ASSERT_EQ(rsa.loadPfx(pfx, "Pfx-pw", b64Cert, b64P12, certInfo), 0);
    EXPECT_EQ(b64Cert, pki->certBase64(customer->cert));
    const std::string browserPfx = desktop.homePath() + "/browser.p12";
    OpensslTool::writeFile(browserPfx, *util.base64Decode(b64P12));
    EXPECT_EQ(count(inspect(browserPfx, "A123456789"), "BEGIN PRIVATE KEY"), 1);
    EXPECT_EQ(inspect(browserPfx, "Pfx-pw"), "<openssl refused the file>");
}

}  // namespace
