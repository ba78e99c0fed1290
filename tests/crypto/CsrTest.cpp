#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "crypto/CryptoResult.h"
#include "crypto/CryptoTest.h"
#include "support/Child.h"

namespace {

namespace fs = std::filesystem;

class Csr : public CryptoTest {
  protected:
    // The cache's files by name, each with its text.
    std::map<std::string, std::string> cache() {
        std::map<std::string, std::string> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(util.getPrivateKeyFolder(), ignored)) {
            files[entry.path().filename().string()] = OpensslTool::readText(entry.path());
        }
        return files;
    }

    std::string csr = "unchanged", key = "unchanged";
};

TEST_F(Csr, RequestVerifiesCarriesOnlyTheCommonNameAndItsKeyIsCached) {
    ASSERT_EQ(rsa.createCSR("A123456789-00", 2048, csr, key), 0);
    EXPECT_EQ(key.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    OpensslTool::writeFile(home + "/req.pem", csr);
    const std::string verified =
        OpensslTool::run(
            {"req", "-in", home + "/req.pem", "-verify", "-noout", "-subject", "-text"}, true)
            .value_or("");
    for (const char* part : {"verify OK", "subject=CN = A123456789-00\n", "sha256WithRSAEncryption",
                             "Public-Key: (2048 bit)", "Exponent: 65537"}) {
        EXPECT_TRUE(contains(verified, part)) << part << "\n" << verified;
    }
    const auto files = cache();
    ASSERT_EQ(files.size(), 1u);
    const auto& [name, text] = *files.begin();
    EXPECT_TRUE(util.regexMatch(name, "^[0-9]{17}\\.p8$")) << name;
    EXPECT_EQ(text, key);
}

TEST_F(Csr, AKeyNeverReplacesAnotherCachedKey) {
    // Every name the next seconds could produce is taken already.
    util.checkAndMakeDir(util.getPrivateKeyFolder());
    const long long first = std::stoll(util.getCurrentTimeStr("yyyyMMddHHmmssSSS"));
    for (long long stamp = first; stamp < first + 3000; ++stamp) {
        OpensslTool::writeFile(util.getPrivateKeyFolder() + "/" + std::to_string(stamp) + ".p8",
                               std::string("taken"));
    }
    ASSERT_EQ(rsa.createCSR("A123456789-00", 2048, csr, key), 0);
    std::map<std::string, int> texts;
    for (const auto& [name, text] : cache()) {
        EXPECT_TRUE(util.regexMatch(name, "^[0-9]{17}\\.p8$")) << name;
        ++texts[text == key ? "key" : text];
    }
    EXPECT_EQ(texts, (std::map<std::string, int>{{"key", 1}, {"taken", 3000}}));
}

// A key that cannot be kept would bring a certificate that can never be saved: no request.
TEST_F(Csr, AKeyThatCannotBeCachedFailsTheRequestAndLeavesNothing) {
    // A full disk: the child may write no file longer than 1 KiB, so the key's write fails
    // half-way (SIGXFSZ ignored, the write returns EFBIG). A read-only folder would not stop
    // root; the service tests also put a file where the folder should be.
    const ChildRun run = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        return std::to_string(rsa.createCSR("A123456789-00", 2048, csr, key));
    });
    EXPECT_EQ(run.answer, std::to_string(crypto_result::kCsrKeyNotStored));
    EXPECT_TRUE(cache().empty());
    EXPECT_EQ(rsa.createCSR("", 2048, csr, key), crypto_result::kCsrNoCommonName);
    EXPECT_EQ(csr + key + std::to_string(cache().size()), "unchangedunchanged0");
}

}  // namespace
