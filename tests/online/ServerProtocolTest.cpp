// The protocol code against a tova-server on 127.0.0.1: every request of the program, and the
// server's faults as the program's checks see them.
#include "OnlineTestSupport.h"
#include "core/FirmwareImage.h"
#include "core/FirmwareImageBuilder.h"
#include "core/ServerAnswers.h"
#include "core/ServerRequests.h"

#include <gtest/gtest.h>

using namespace tova;
using namespace tova::test;

namespace
{
constexpr float kDemoVersion = 2.2f; // the simulated keyboard's 2.1 plus 0.1
constexpr float kDemoBluetoothVersion = 1.3f;

// Every test identity shares these fields; only the product name and boot loader version vary. The
// unknown-user case below replaces the serial with a short one to get a different answer.
ClientIdentity client(const juce::String& prod, float bootLoader)
{
    ClientIdentity c;
    c.appVer = "2.5";
    c.udid = "00-1a-2b-3c-4d-5e";
    c.os = "Linux";
    c.osRev = "64";
    c.lang = "en";
    c.prod = prod;
    c.serialNb = "0123456789ABCDEF01234567";
    c.firmwareVersion = 2.1f;
    c.bootLoaderVersion = bootLoader;
    return c;
}

// Check, then download what the check announced, then check the image: the program's path.
struct Update
{
    // Empty when the check answer did not arrive, was not ok(), or did not parse.
    std::optional<FirmwareInfo> info;
    // status and check keep their NoConnection defaults until the image download is reached. check
    // is set only when that download is ok().
    DownloadStatus status = DownloadStatus::NoConnection;
    ImageCheck check = ImageCheck::NoConnection;
    // The image body's byte count as delivered, which the fault test bounds by kDownloadCap.
    size_t received = 0;
};

// Each step returns at its first failure with the fields filled so far, so a test can tell where
// it stopped. For example, a check answer that parses but offers nothing leaves info set, with
// status and check still NoConnection.
Update update(const juce::String& base, const ClientIdentity& who, FirmwareTarget target)
{
    Update u;
    const auto answer = download(checkFirmwareRequest(base, who, target));
    if (!answer || !answer->ok())
        return u;
    u.info = parseFirmwareAnswer(answer->text());
    if (!u.info || !u.info->available())
        return u;
    const auto image = download(downloadFirmwareRequest(base, who, *u.info, target));
    if (!image)
        return u;
    u.status = image->status;
    u.received = image->body.getSize();
    // The target picks the checker. Only the keyboard check also gets the client's boot loader
    // version.
    if (image->ok())
        u.check = target == FirmwareTarget::Keyboard
                      ? checkKeyboardImage(image->body, *u.info, who.bootLoaderVersion)
                      : checkBluetoothImage(image->body, *u.info);
    return u;
}

// One server is shared by all tests of this suite, started before the first and killed after the
// last. SetUp fails a test whose server gave no address.
class ServerProtocol : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<ServerProcess>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { ASSERT_TRUE(server->started()); }

    static juce::String base() { return server->address(); }
    static inline std::unique_ptr<ServerProcess> server;
};
} // namespace

// Each case runs the full path: check, download what was announced, check the image. Keyboard
// targets expect kDemoVersion and Bluetooth targets kDemoBluetoothVersion, each with a non-empty
// whatsNew. The boot loader values differ so the keyboard check sees several of them.
TEST_F(ServerProtocol, EveryProductUpdatesWithACheckedImage)
{
    struct Case
    {
        const char* prod;
        float bootLoader;
        FirmwareTarget target;
        float version;
    };
    const Case cases[] = {
        {"Tova37", 1.6f, FirmwareTarget::Keyboard, kDemoVersion},
        {"Tova25", 2.0f, FirmwareTarget::Keyboard, kDemoVersion},
        {"Tova", 1.2f, FirmwareTarget::Keyboard, kDemoVersion}, // the old marker layout
        {"Tova37", 1.5f, FirmwareTarget::Keyboard, kDemoVersion},
        {"Tova25-Air", 1.6f, FirmwareTarget::Keyboard, kDemoVersion},
        {"Tova25-Air", 1.6f, FirmwareTarget::Bluetooth, kDemoBluetoothVersion},
        {"Tova37-Air", 2.5f, FirmwareTarget::Bluetooth, kDemoBluetoothVersion},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.prod) + " bl " + juce::String(c.bootLoader));
        const auto u = update(base(), client(c.prod, c.bootLoader), c.target);
        ASSERT_TRUE(u.info.has_value());
        EXPECT_FLOAT_EQ(u.info->version, c.version);
        EXPECT_TRUE(u.info->whatsNew.isNotEmpty());
        EXPECT_EQ(u.status, DownloadStatus::Ok);
        EXPECT_EQ(u.check, ImageCheck::Good);
    }
}

// A product or target without an image still gets an answer that is ok() and parses. Only
// available() is false, and that includes a product name carrying a "../" path step.
TEST_F(ServerProtocol, NoFirmwareIsAnAnswerToo)
{
    const std::pair<const char*, FirmwareTarget> cases[] = {
        {"Tova37", FirmwareTarget::Bluetooth}, // a USB-only keyboard has no chip
        {"Tova99", FirmwareTarget::Keyboard},
        {"../Tova37", FirmwareTarget::Keyboard},
    };
    for (const auto& [prod, target] : cases)
    {
        SCOPED_TRACE(prod);
        const auto answer = download(checkFirmwareRequest(base(), client(prod, 1.6f), target));
        ASSERT_TRUE(answer && answer->ok());
        const auto info = parseFirmwareAnswer(answer->text());
        ASSERT_TRUE(info.has_value());
        EXPECT_FALSE(info->available());
    }
    // A boot loader no image was built for: nothing to offer rather than an image that fails.
    const auto answer =
        download(checkFirmwareRequest(base(), client("Tova37", 3.0f), FirmwareTarget::Keyboard));
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_FALSE(parseFirmwareAnswer(answer->text())->available());
}

// Each download request carries a bad field, yet the server answers with an ok() body. Both
// checkers must map that same body to the same ImageCheck.
TEST_F(ServerProtocol, DownloadTextErrors)
{
    FirmwareInfo good;
    good.version = kDemoVersion;
    good.length = firmware::kDemoKeyboardImageBytes;
    struct Case
    {
        const char* what;
        juce::String prod;
        juce::String serial;
        float version;
        int length;
        ImageCheck expected;
    };
    // Each case changes one thing from good: a short serial, version 1.9, a product name with a
    // path step, or a length of 1000 that differs from the demo image.
    const Case cases[] = {
        {"unknown user", "Tova37", "0123", kDemoVersion, good.length, ImageCheck::UnknownUser},
        {"unknown firmware", "Tova37", "0123456789ABCDEF01234567", 1.9f, good.length,
         ImageCheck::UnknownFirmware},
        {"a product outside the folder", "../Tova37", "0123456789ABCDEF01234567", kDemoVersion, good.length,
         ImageCheck::UnknownFirmware},
        {"size differs on the server", "Tova37", "0123456789ABCDEF01234567", kDemoVersion, 1000,
         ImageCheck::WrongSizeOnServer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto who = client(c.prod, 1.6f);
        who.serialNb = c.serial;
        // Copied from good so that only the case's version and length differ.
        auto info = good;
        info.version = c.version;
        info.length = c.length;
        const auto body = download(downloadFirmwareRequest(base(), who, info, FirmwareTarget::Keyboard));
        ASSERT_TRUE(body && body->ok());
        EXPECT_EQ(checkKeyboardImage(body->body, info, 1.6f), c.expected);
        EXPECT_EQ(checkBluetoothImage(body->body, info), c.expected);
    }
}

// Writes serials.txt into the demo folder before asking, so that serial maps to Tova25-Air while
// the all-F serial is absent and comes back as kUnknownProductName. The folder is shared by every
// server of this runner, so the file remains there for later tests.
TEST_F(ServerProtocol, ProductNameChangeLogsAndPages)
{
    demoFolder().getChildFile("serials.txt").replaceWithText("0123456789ABCDEF01234567 Tova25-Air\n");
    struct Case
    {
        juce::URL url;
        juce::String expectedStart;
    };
    const Case cases[] = {
        {productNameRequest(base(), "0123456789ABCDEF01234567"), "Tova25-Air"},
        {productNameRequest(base(), "FFFFFFFFFFFFFFFFFFFFFFFF"), kUnknownProductName},
        {changeLogAddress(base(), FirmwareTarget::Keyboard), "Firmware 2.2"},
        {changeLogAddress(base(), FirmwareTarget::Bluetooth), "Bluetooth firmware 1.3"},
        {juce::URL(helpPageAddress(base(), "en", "Windows 7", 2.1f, 1.6f)), "<!DOCTYPE html>"},
        {juce::URL(homePageAddress(base())), "<!DOCTYPE html>"},
        {juce::URL(productPageAddress(base())), "<!DOCTYPE html>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url.toString(true));
        const auto got = download(c.url);
        ASSERT_TRUE(got && got->ok());
        EXPECT_TRUE(got->text().startsWith(c.expectedStart)) << got->text();
    }
    // Beyond starting as HTML, the help page must carry the OS name it was asked for.
    const auto help = download(juce::URL(helpPageAddress(base(), "en", "Windows 7", 2.1f, 1.6f)));
    EXPECT_TRUE(help->text().contains("Windows 7"));
    // A path the server has no page for reaches the server, so the status is HttpError rather than
    // NoConnection.
    EXPECT_EQ(download(juce::URL(base() + "no/such/page"))->status, DownloadStatus::HttpError);
}

// This server announces application 2.6 and firmware up to 2.1. A client on firmware 2.1 is told a
// newer app exists. One on 2.2, above that maximum, must update the app.
TEST(ServerUsageLog, MarkersFollowTheServersVersions)
{
    ServerProcess server({"--app-version", "2.6", "--max-firmware", "2.1"});
    ASSERT_TRUE(server.started());
    struct Case
    {
        float firmware;
        UsageLogNotice expected;
    };
    const Case cases[] = {{2.1f, UsageLogNotice::NewAppAvailable}, {2.2f, UsageLogNotice::MustUpdateApp}};
    for (const auto& c : cases)
    {
        auto who = client("Tova37", 1.6f);
        who.firmwareVersion = c.firmware;
        const auto answer = download(usageLogRequest(server.address(), who, "Tova Air 37"));
        ASSERT_TRUE(answer && answer->ok());
        EXPECT_EQ(parseUsageLogAnswer(answer->text()), c.expected);
    }
    // A server with default options: the same client on 2.1 gets UsageLogNotice::None.
    ServerProcess current;
    ASSERT_TRUE(current.started());
    const auto answer = download(usageLogRequest(current.address(), client("Tova37", 1.6f), "Tova37"));
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(parseUsageLogAnswer(answer->text()), UsageLogNotice::None);
}

// Each fault gets a fresh server and the full update path. The oversize fault stops as TooLarge,
// so check keeps its NoConnection default. For every fault, the bytes received stay within
// kDownloadCap.
TEST(ServerFaults, TheChecksCatchABadServer)
{
    struct Case
    {
        const char* fault;
        DownloadStatus status;
        ImageCheck check;
    };
    const Case cases[] = {
        {"wrong-length", DownloadStatus::Ok,
         ImageCheck::WrongSizeOnServer}, // the server refuses its own length
        {"wrong-checksum", DownloadStatus::Ok, ImageCheck::ChecksumMismatch},
        {"truncate", DownloadStatus::Ok, ImageCheck::UnexpectedSize},
        {"oversize", DownloadStatus::TooLarge, ImageCheck::NoConnection},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        ServerProcess server({"--fault", c.fault});
        ASSERT_TRUE(server.started());
        const auto u = update(server.address(), client("Tova37", 1.6f), FirmwareTarget::Keyboard);
        ASSERT_TRUE(u.info.has_value());
        EXPECT_EQ(u.status, c.status);
        EXPECT_EQ(u.check, c.check);
        EXPECT_LE(u.received, size_t(kDownloadCap));
    }
}

// A dropped connection still produces a result. It is not ok(), its body is empty, and
// parseFirmwareAnswer gives no info for it.
TEST(ServerFaults, ADroppedConnectionIsNoAnswer)
{
    ServerProcess server({"--fault", "drop"});
    ASSERT_TRUE(server.started());
    const auto answer =
        download(checkFirmwareRequest(server.address(), client("Tova37", 1.6f), FirmwareTarget::Keyboard));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_TRUE(answer->body.isEmpty());
    EXPECT_FALSE(parseFirmwareAnswer(answer->text()).has_value());
}

// The server object is destroyed, which kills its process, before the request is sent to the
// address it printed. The result is NoConnection, not HttpError.
TEST(ServerFaults, NoServerIsNoConnection)
{
    juce::String base;
    {
        ServerProcess server; // a port that was free a moment ago, now closed
        ASSERT_TRUE(server.started());
        base = server.address();
    }
    const auto answer = download(productNameRequest(base, "0123456789ABCDEF01234567"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, DownloadStatus::NoConnection);
}
