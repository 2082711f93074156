// The folder and web page buttons through a launcher that records instead of opening.
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/drive_path.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

const char* const kServer = "https://shop.example.org:8443";
const QUrl kSecurePage("https://shop.example.org:8443/免用統一發票收據軟體");
const QUrl kPlainPage("http://shop.example.org:8443/免用統一發票收據軟體");

class Shortcuts : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        set_product_page(std::nullopt);
        open_window();
    }
    void TearDown() override {
        set_product_page(std::nullopt);
        WindowTest::TearDown();
    }
    static QSettings settings() {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrune", "receipt-window");
    }
    // Sets the product page key (none: removes it).
    static void set_product_page(const std::optional<QString>& address) {
        QSettings file = settings();
        if (address) {
            file.setValue("product_page/address", *address);
        } else {
            file.remove("product_page/address");
        }
        file.sync();
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // The page the installed program's ? button opens: receipt-program.html in the data folder.
    std::filesystem::path installed_page() const {
        return std::filesystem::path(module_dir.path().toStdString()) / "receipt-program.html";
    }
};

TEST_F(Shortcuts, FolderButtonOpensTheOutputFolderEachClick) {
    click("資料夾");
    click("資料夾");
    const auto folder = map_drive_path("C:\\Kestrune\\免用統一發票收據");
    ASSERT_EQ(launcher->folders.size(), 2u);
    EXPECT_EQ(launcher->folders[0], folder);
    EXPECT_EQ(launcher->folders[1], folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The folder the seller chose in 賣方設定 (the settings file the window shares with the program),
// read at each click: a change made while the window is open counts at the next click.
TEST_F(Shortcuts, FolderButtonOpensTheChosenOutputFolder) {
    const std::filesystem::path config = settings_file.parent_path();
    struct Case {
        std::optional<std::string> setting;  // none: the key is absent
        std::filesystem::path opened;
    };
    const std::filesystem::path fallback = map_drive_path("C:\\Kestrune\\免用統一發票收據");
    const Case cases[] = {
        {"", fallback},
        {(config / "新收據").string(), config / "新收據"},
        {"相對的收據", config / "相對的收據"},
        {"  " + (config / "收據, 二樓").string() + "  ", config / "收據, 二樓"},
        {std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(absent)"));
        {
            QSettings file(QString::fromStdString(settings_file.string()), QSettings::IniFormat);
            if (c.setting) {
                file.setValue("output/folder", QString::fromStdString(*c.setting));
            } else {
                file.remove("output/folder");
            }
        }
        launcher->folders.clear();
        click("資料夾");
        ASSERT_EQ(launcher->folders.size(), 1u);
        EXPECT_EQ(launcher->folders[0], c.opened);
        EXPECT_TRUE(std::filesystem::is_directory(c.opened));
    }
}

// Without a server of its own in the settings, the ? button opens the README's section on the
// receipt program, installed beside the pictures, as a local file: no web fallback is tried.
TEST_F(Shortcuts, WebButtonOpensTheInstalledPageWithoutAServerInTheSettings) {
    const std::optional<QString> settings_without_server[] = {
        std::nullopt, "", "not an address",
        "https://receipt.example.com:8443/免用統一發票收據軟體"};
    for (const auto& setting : settings_without_server) {
        SCOPED_TRACE(setting.value_or("(absent)").toStdString());
        set_product_page(setting);
        launcher->urls.clear();
        click("問號");
        ASSERT_EQ(launcher->urls.size(), 1u);
        const QUrl opened = launcher->urls[0];
        ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
        EXPECT_EQ(std::filesystem::path(opened.toLocalFile().toStdString()), installed_page());
    }
}

// The installed page holds the README's section on the receipt program, whole and alone.
TEST_F(Shortcuts, InstalledPageIsTheReadmeSectionOnTheReceiptProgram) {
    QFile page(QString::fromStdString(installed_page().string()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << installed_page();
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("<title>The receipt program</title>"));
    EXPECT_TRUE(html.contains("keeps its settings in"));       // the section's first paragraph
    EXPECT_TRUE(html.contains("host/receipt/folder_move.h"));  // ... and its last one
    EXPECT_FALSE(html.contains("Backing up the shop"));        // the next section is not in it
    EXPECT_FALSE(html.contains("Command-line tools"));         // nor the one before
}

TEST_F(Shortcuts, WebButtonOpensTheSecurePage) {
    set_product_page(QString(kServer));
    click("問號");
    EXPECT_EQ(launcher->urls, std::vector<QUrl>{kSecurePage});
}

TEST_F(Shortcuts, NoSuccessIsNotAnErrorSoThePlainPageIsNotTried) {
    set_product_page(QString(kServer));
    launcher->url_answer = [](const QUrl&) { return false; };
    click("問號");
    EXPECT_EQ(launcher->urls, std::vector<QUrl>{kSecurePage});
}

TEST_F(Shortcuts, ErrorOnTheSecurePageFallsBackToThePlainOne) {
    set_product_page(QString(kServer));
    launcher->url_answer = [](const QUrl& url) -> bool {
        if (url.scheme() == "https") {
            throw std::runtime_error("no secure connection");
        }
        return true;
    };
    click("問號");
    EXPECT_EQ(launcher->urls, (std::vector<QUrl>{kSecurePage, kPlainPage}));
}

TEST_F(Shortcuts, ErrorOnBothIsLoggedAndTheWindowGoesOn) {
    set_product_page(QString(kServer));
    launcher->url_answer = [](const QUrl&) -> bool { throw std::runtime_error("no browser"); };
    ::testing::internal::CaptureStderr();
    click("問號");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no browser"), std::string::npos);
    EXPECT_EQ(launcher->urls.size(), 2u);
    EXPECT_TRUE(window->app->isVisible());
}

// The setting names the server (scheme, host, port); the page's path stays whatever the
// address holds after the port.
TEST_F(Shortcuts, ProductPageServerComesFromTheSettingAndThePathStays) {
    struct Case {
        const char* setting;
        const char* opened;
    };
    const Case cases[] = {
        {"https://shop.example.org:9443/免用統一發票收據軟體",
         "https://shop.example.org:9443/免用統一發票收據軟體"},
        {"https://shop.example.org:9443", "https://shop.example.org:9443/免用統一發票收據軟體"},
        {"https://shop.example.org:9443/", "https://shop.example.org:9443/免用統一發票收據軟體"},
        {"https://shop.example.org/other/page?x=1#top",
         "https://shop.example.org/免用統一發票收據軟體"},
        {"http://10.0.0.7:8080/舊的頁面", "https://10.0.0.7:8080/免用統一發票收據軟體"},
    };
    for (const Case& c : cases) {
        set_product_page(QString(c.setting));
        launcher->urls.clear();
        click("問號");
        ASSERT_EQ(launcher->urls.size(), 1u) << c.setting;
        EXPECT_EQ(launcher->urls[0], QUrl(c.opened)) << c.setting;
    }
}

TEST_F(Shortcuts, FailingFileManagerIsReportedAndTheWindowGoesOn) {
    class Broken : public RecordingLauncher {
        void open_folder(const std::filesystem::path&) override {
            throw std::runtime_error("cannot start the file manager");
        }
    };
    window.reset();
    launcher = std::make_shared<Broken>();
    open_window();
    ::testing::internal::CaptureStderr();
    click("資料夾");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot start the file manager"),
              std::string::npos);
}

}  // namespace
}  // namespace kestrune::window::testing
