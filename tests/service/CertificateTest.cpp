#include <filesystem>

#include "crypto/CryptoResult.h"
#include "service/ServiceFixture.h"
#include "service/ServiceResult.h"
#include "support/OpensslTool.h"

namespace {

using namespace service_result;
constexpr long long kDay = 24 * 60 * 60;

// A stock customer logged in to a service whose sessions outlive a moved clock.
class Certificates : public ServiceFixture {
  protected:
    explicit Certificates(std::map<std::string, std::string> overrides = {})
        : ServiceFixture(withLongSessions(std::move(overrides))) {}
    static std::map<std::string, std::string> withLongSessions(
        std::map<std::string, std::string> o) {
        o.emplace("sessionIdleSeconds", "100000000");
        return o;
    }
    void SetUp() override { ASSERT_EQ(lib.login("A123456789", "demo1234", errMsg), kOk); }

    std::string fnStatus() {
        std::string fn;
        int certs = 0, effective = 0;
        EXPECT_EQ(lib.getFnStatus(cn, fn, certs, effective, errMsg), kOk);
        return fn + "/" + std::to_string(certs) + "/" + std::to_string(effective);
    }
    // Apply, write the PFX with the returned key, activate.
    void applyAndActivate() {
        std::string key, cert;
        StringMap info;
        ASSERT_EQ(lib.applyCert(cn, key, cert, info, errMsg), kOk) << errMsg;
        ASSERT_EQ(lib.exportCert(cert, key, pfx, "A123456789", errMsg), 0);
        ASSERT_EQ(lib.activeCert(std::stoi(info.at("certId")), pfx, errMsg), kOk) << errMsg;
    }
    nlohmann::json lastRequest(const std::string& action) {
        nlohmann::json found;
        for (const auto& r : requests()) {
            if (r["action"] == action) found = r;
        }
        return found;
    }

    const std::string cn = "A123456789-00";
    std::string pfx = desktop.homePath() + "/A123456789_S.pfx";
};

TEST_F(Certificates, ApplyActivateRenewActivate) {
    EXPECT_EQ(fnStatus(), "10/0/0");
    std::string key, cert;
    StringMap info;
    ASSERT_EQ(lib.applyCert(cn, key, cert, info, errMsg), kOk) << errMsg;
    EXPECT_EQ(key.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    const std::string csr = lastRequest("applyCert")["params"]["csr"];
    EXPECT_NE(csr.front(), '-');
    EXPECT_EQ(csr.find("-----"), std::string::npos);
    EXPECT_EQ(lastRequest("applyCert")["params"]["userId"], "A123456789");
    ASSERT_EQ(lib.exportCert(cert, key, pfx, "A123456789", errMsg), 0);
    ASSERT_EQ(lib.activeCert(std::stoi(info.at("certId")), pfx, errMsg), kOk);
    EXPECT_EQ(lastRequest("activeCert")["params"]["certApplyId"], info.at("certId"));
    EXPECT_EQ(fnStatus(), "00/1/1");

    StringMap record;
    ASSERT_EQ(lib.qrySvrCertInfo(cn, record, errMsg), kOk);
    EXPECT_EQ(record["actFlg"], "Y");
    StringMap local;
    ASSERT_EQ(lib.qryClntCertInfo(cn, pfx, "A123456789", local, errMsg), 0);
    EXPECT_EQ(local["serial"], record["serial"]);

    service.advanceClock(340 * kDay);
    EXPECT_EQ(fnStatus(), "01/1/1");
    std::string renewed;
    StringMap renewedInfo;
    ASSERT_EQ(lib.renewCert(cn, pfx, "A123456789", renewed, renewedInfo, errMsg), kOk) << errMsg;
    EXPECT_EQ(fnStatus(), "02/2/1");
    const std::string newPfx = desktop.homePath() + "/renewed.pfx";
    ASSERT_EQ(lib.exportCert(renewed, std::nullopt, newPfx, "A123456789", errMsg), 0);  // cache
    ASSERT_EQ(lib.activeCert(std::stoi(renewedInfo.at("certId")), newPfx, errMsg), kOk);
    EXPECT_EQ(fnStatus(), "00/2/1");

    auto last = lib.getLastActiveCertInfo(cn);
    ASSERT_TRUE(last.has_value());
    auto match = lib.getClientCertInfo(newPfx, "A123456789", cn, last->at("issuer"),
                                       last->at("serial"), last->at("certHash"));
    ASSERT_TRUE(match.has_value());
    EXPECT_FALSE(lib.getClientCertInfo(pfx, "A123456789", cn, last->at("issuer"),
                                       last->at("serial"), last->at("certHash")));
}

TEST_F(Certificates, PendingApplicationComesAgainWithoutARequest) {
    std::string key, cert;
    StringMap info;
    ASSERT_EQ(lib.applyCert(cn, key, cert, info, errMsg), kOk);
    // The first run ended before the PFX was written; the next one finishes the job.
    EXPECT_EQ(fnStatus(), "20/1/0");
    std::string again = "unset", againKey = "unset";
    StringMap againInfo;
    ASSERT_EQ(lib.applyCert(cn, againKey, again, againInfo, errMsg), kOk);
    EXPECT_EQ(againKey, "");
    EXPECT_EQ(lastRequest("applyCert")["params"]["csr"], "");
    EXPECT_EQ(again, cert);
    ASSERT_EQ(lib.exportCert(again, std::nullopt, pfx, "pw", errMsg), 0);
    EXPECT_EQ(lib.activeCert(std::stoi(againInfo.at("certId")), pfx, errMsg), kOk);
    EXPECT_EQ(fnStatus(), "00/1/1");
    // Nothing to apply for now: nothing is sent and nothing written.
    std::string none = "unset";
    EXPECT_EQ(lib.applyCert(cn, key, none, info, errMsg), kOk);
    EXPECT_EQ(none, "unset");
}

TEST_F(Certificates, PendingRenewalIsFetchedWithoutSigningAndUndueOneIsRefused) {
    applyAndActivate();
    std::string cert;
    StringMap info;
    EXPECT_EQ(lib.renewCert(cn, pfx, "A123456789", cert, info, errMsg), kRenewNotOffered);
    EXPECT_FALSE(lastRequest("qryLastActiveCert").is_null());  // asked before refusing
    service.advanceClock(340 * kDay);
    ASSERT_EQ(lib.renewCert(cn, pfx, "A123456789", cert, info, errMsg), kOk);
    std::string again;
    // No signing happens: a wrong password does not matter.
    ASSERT_EQ(lib.renewCert(cn, pfx, "wrong password", again, info, errMsg), kOk);
    EXPECT_EQ(again, cert);
    EXPECT_EQ(lastRequest("renewCert")["params"]["csr"], "");
    EXPECT_EQ(lastRequest("renewCert")["params"]["sign"], "");
}

TEST_F(Certificates, RenewalWithAWrongPfxPasswordIsNotSent) {
    applyAndActivate();
    service.advanceClock(340 * kDay);
    std::string cert;
    StringMap info;
    EXPECT_EQ(lib.renewCert(cn, pfx, "wrong", cert, info, errMsg), kRenewalNotSigned);
    EXPECT_TRUE(lastRequest("renewCert").is_null());
}

// A new key that cannot be kept in the cache fails its request before anything is sent: the
// certificate issued for it could never be saved, and the customer would wait for ever.
TEST_F(Certificates, NoRequestGoesOutForAKeyThatCannotBeKept) {
    const std::string cache = desktop.homePath() + "/.voxa";
    auto blockCache = [&] {
        std::filesystem::remove_all(cache + ".aside");
        if (std::filesystem::exists(cache)) std::filesystem::rename(cache, cache + ".aside");
        OpensslTool::writeFile(cache, std::string("in the way"));  // root can't write here either
    };
    blockCache();
    std::string key, cert;
    StringMap info;
    EXPECT_EQ(lib.applyCert(cn, key, cert, info, errMsg), crypto_result::kCsrKeyNotStored);
    EXPECT_EQ(count("applyCert"), 0);
    EXPECT_EQ(lib.getErrMsg(crypto_result::kCsrKeyNotStored).find("52713"), std::string::npos);

    std::filesystem::remove(cache);
    applyAndActivate();
    service.advanceClock(340 * kDay);
    blockCache();
    EXPECT_EQ(lib.renewCert(cn, pfx, "A123456789", cert, info, errMsg),
              crypto_result::kCsrKeyNotStored);
    EXPECT_EQ(count("renewCert"), 0);
    EXPECT_EQ(fnStatus(), "01/1/1");  // nothing pending on the service
}

TEST_F(Certificates, RefusalsGiveTheOperationsCodesAndMessages) {
    std::string key, cert;
    StringMap info;
    service.setRule("applyCert", R"({"rtnCode": "5504", "rtnMsg": "目前無法申請憑證"})");
    EXPECT_EQ(lib.applyCert(cn, key, cert, info, errMsg), kApplicationFailed);
    EXPECT_EQ(errMsg, "目前無法申請憑證");
    EXPECT_EQ(cert, "");
    service.setRule("applyCert", R"({"mode": "garble"})");
    EXPECT_EQ(lib.applyCert(cn, key, cert, info, errMsg), kApplicationFailed);
    service.reset();
    applyAndActivate();
    service.advanceClock(340 * kDay);

    service.setRule("renewCert", R"({"rtnCode": "5605", "rtnMsg": "展期簽章驗證失敗"})");
    EXPECT_EQ(lib.renewCert(cn, pfx, "A123456789", cert, info, errMsg), kRenewalRefused);
    EXPECT_EQ(errMsg, "展期簽章驗證失敗");
    service.setRule("qryLastActiveCert", R"({"rtnCode": "5802"})");
    EXPECT_EQ(lib.renewCert(cn, pfx, "A123456789", cert, info, errMsg), 1);
    service.setRule("activeCert", R"({"rtnCode": "5701", "rtnMsg": "查無此憑證申請"})");
    EXPECT_EQ(lib.activeCert(123, pfx, errMsg), kActivationFailed);
    EXPECT_EQ(errMsg, "查無此憑證申請");
    EXPECT_EQ(lastRequest("activeCert")["params"]["certApplyId"], "123");
    service.setRule("qryCert", R"({"rtnCode": "5801", "rtnMsg": "查無憑證資料"})");
    StringMap record;
    EXPECT_EQ(lib.qrySvrCertInfo(cn, record, errMsg), kOk);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(errMsg, "查無憑證資料");
}

TEST_F(Certificates, ClientCertificateCriteria) {
    applyAndActivate();
    auto last = *lib.getLastActiveCertInfo(cn);
    std::string lowerHash = last["certHash"];
    for (char& c : lowerHash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string pw = "A123456789";
    EXPECT_TRUE(lib.getClientCertInfo(pfx, pw, std::nullopt, std::nullopt, std::nullopt, ""));
    EXPECT_FALSE(
        lib.getClientCertInfo(pfx, pw, std::nullopt, std::nullopt, std::nullopt, lowerHash));
    EXPECT_FALSE(lib.getClientCertInfo(pfx, pw, "A123456789-01", std::nullopt, std::nullopt, ""));
    EXPECT_FALSE(lib.getClientCertInfo(pfx, pw, cn, std::nullopt, "1" + last["serial"], ""));
    // The service writes the issuer in its own order; the attributes decide.
    EXPECT_TRUE(
        lib.getClientCertInfo(pfx, pw, cn, last["issuer"], last["serial"], last["certHash"]));
    EXPECT_FALSE(lib.getClientCertInfo(pfx, pw, cn, "CN=Other CA, C=TW", "", ""));
    EXPECT_FALSE(lib.getClientCertInfo(pfx, "wrong", std::nullopt, std::nullopt, std::nullopt, ""));
}

class BundledCertificates : public Certificates {
  protected:
    BundledCertificates() : Certificates({{"bundleChain", "true"}}) {}
};

TEST_F(BundledCertificates, BundleFromTheServiceGivesAPfxWithTheChain) {
    applyAndActivate();
    auto info = OpensslTool::run(
        {"pkcs12", "-legacy", "-in", pfx, "-passin", "pass:A123456789", "-nokeys"});
    ASSERT_TRUE(info.has_value());
    int certs = 0;
    for (auto at = info->find("BEGIN CERTIFICATE"); at != std::string::npos;
         at = info->find("BEGIN CERTIFICATE", at + 1)) {
        ++certs;
    }
    EXPECT_EQ(certs, 3);
    StringMap local;
    ASSERT_EQ(lib.qryClntCertInfo(cn, pfx, "A123456789", local, errMsg), 0);
    EXPECT_EQ(local["cn"], cn);
}

}  // namespace
