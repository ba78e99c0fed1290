#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "crypto/CryptoResult.h"
#include "crypto/RSAUtility.h"
#include "support/FakeDesktop.h"
#include "support/OpensslTool.h"

namespace {

namespace fs = std::filesystem;

class Csr : public testing::Test {
  protected:
    std::vector<std::string> cacheFiles() {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(util.getPrivateKeyFolder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeDesktop desktop;
    CommonUtility util{desktop};
    RSAUtility rsa{util};
};

TEST_F(Csr, RequestVerifiesAndCarriesOnlyTheCommonName) {
    std::string csr, key;
    ASSERT_EQ(rsa.createCSR("A123456789-00", 2048, csr, key), 0);
    EXPECT_EQ(csr.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
    EXPECT_EQ(key.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);

    const std::string path = desktop.homePath() + "/req.pem";
    OpensslTool::writeFile(path, csr);
    auto verified = OpensslTool::runAll({"req", "-in", path, "-verify", "-noout", "-subject"});
    ASSERT_TRUE(verified.has_value());
    EXPECT_NE(verified->find("verify OK"), std::string::npos) << *verified;
    EXPECT_NE(verified->find("subject=CN = A123456789-00\n"), std::string::npos) << *verified;
    auto text = OpensslTool::run({"req", "-in", path, "-noout", "-text"});
    EXPECT_NE(text->find("sha256WithRSAEncryption"), std::string::npos);
    EXPECT_NE(text->find("Public-Key: (2048 bit)"), std::string::npos);
    EXPECT_NE(text->find("Exponent: 65537"), std::string::npos);
}

TEST_F(Csr, KeyIsCachedOwnerOnlyUnderATimeStampName) {
    std::string csr, key;
    ASSERT_EQ(rsa.createCSR("A123456789-00", 2048, csr, key), 0);
    auto files = cacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(util.regexMatch(files[0], "^[0-9]{17}\\.p8$")) << files[0];
    const std::string path = util.getPrivateKeyFolder() + "/" + files[0];
    EXPECT_EQ(util.getFileAsStr(path), key);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(util.getPrivateKeyFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Csr, AKeyNeverReplacesAnotherCachedKey) {
    // Every name the next seconds could produce is taken already.
    util.checkAndMakeDir(util.getPrivateKeyFolder());
    const std::string now = util.getCurrentTimeStr("yyyyMMddHHmmssSSS");
    const long long first = std::stoll(now);
    for (long long stamp = first; stamp < first + 3000; ++stamp) {
        OpensslTool::writeFile(util.getPrivateKeyFolder() + "/" + std::to_string(stamp) + ".p8",
                               std::string("taken"));
    }
    std::string csr, key;
    ASSERT_EQ(rsa.createCSR("A123456789-00", 2048, csr, key), 0);
    int taken = 0;
    int withKey = 0;
    for (const auto& name : cacheFiles()) {
        ASSERT_TRUE(util.regexMatch(name, "^[0-9]{17}\\.p8$")) << name;
        auto text = util.getFileAsStr(util.getPrivateKeyFolder() + "/" + name);
        taken += text == "taken";
        withKey += text == key;
    }
    EXPECT_EQ(taken, 3000);
    EXPECT_EQ(withKey, 1);
}

TEST_F(Csr, EmptyCommonNameIsRefusedBeforeAnythingIsMade) {
    std::string csr = "unchanged", key = "unchanged";
    EXPECT_EQ(rsa.createCSR("", 2048, csr, key), crypto_result::kCsrNoCommonName);
    EXPECT_EQ(csr, "unchanged");
    EXPECT_EQ(key, "unchanged");
    EXPECT_TRUE(cacheFiles().empty());
}

}  // namespace
