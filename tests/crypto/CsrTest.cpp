#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A key that cannot be kept would bring a certificate that can never be saved: no request.
TEST_F(Csr, AKeyThatCannotBeCachedFailsTheRequest) {
    // A full disk: the child may write no file longer than 1 KiB, so the key's write fails
    // half-way (SIGXFSZ ignored, the write returns EFBIG). A read-only folder would not stop
    // root; the service tests also put a file where the folder should be.
    std::string csr, key;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(rsa.createCSR("A123456789-00", 2048, csr, key) == crypto_result::kCsrKeyNotStored
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(cacheFiles().empty());  // nothing half-written stays
}

TEST_F(Csr, EmptyCommonNameIsRefusedBeforeAnythingIsMade) {
    std::string csr = "unchanged", key = "unchanged";
    EXPECT_EQ(rsa.createCSR("", 2048, csr, key), crypto_result::kCsrNoCommonName);
    EXPECT_EQ(csr, "unchanged");
    EXPECT_EQ(key, "unchanged");
    EXPECT_TRUE(cacheFiles().empty());
}

}  // namespace
