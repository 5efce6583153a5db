// A link the user clicks goes to the browser opener as one argument; when the opener
// fails (exits with an error, as xdg-open does with no working browser behind it), the
// panel says so above its footer and offers the address for the clipboard.

#include "MenuBarContentViewTestKit.h"
#include "RenderHarness.h"
#include "support/FileText.h"

#include "ui/controls/LinkNotice.h"
#include "ui/controls/LinkOpener.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/panel/PanelFooter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tallyglass {
namespace {

using test::click;
using test::waitUntil;

// A stand-in opener: writes its argument count and first argument, then exits with `status`.
std::filesystem::path fakeOpener(const std::filesystem::path& folder, int status, const std::string& name = "opener") {
    const std::filesystem::path script = folder / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << (folder / "called").string()
                          << "\"\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

bool openersRunning() { return !QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }

TEST(LinkOpenerTest, TheOpenersExitStatusDecidesWhetherTheLinkFailed) {
    const QUrl url(
        QStringLiteral("https://github.com/tallyglass/tallyglass/issues/new?template=bug_report.yml&"
                       "diagnostics=app%3A%20one%0Aos%3A%20two"));
    for (const int status : {0, 1, 4}) {
        SCOPED_TRACE(status);
        test::TempFolder folder;
        QObject context;
        int failures = 0;
        LinkOpener::open(
            url, &context, [&] { ++failures; }, QString::fromStdString(fakeOpener(folder.path(), status)));
        ASSERT_TRUE(waitUntil([] { return !openersRunning(); }));
        // One argument, the address exactly as encoded: no shell ever splits or expands it.
        EXPECT_EQ(test::fileText(folder.path() / "called"), "1|" + url.toString(QUrl::FullyEncoded).toStdString());
        EXPECT_EQ(failures, status == 0 ? 0 : 1);
    }
}

TEST(LinkOpenerTest, AFailureIsDroppedWhenTheAskingWidgetIsGone) {
    test::TempFolder folder;
    int failures = 0;
    {
        QObject context;
        LinkOpener::open(
            QUrl(QStringLiteral("https://claude.ai/settings/usage")), &context, [&] { ++failures; },
            QString::fromStdString(fakeOpener(folder.path(), 1)));
    }
    ASSERT_TRUE(waitUntil([] { return !openersRunning(); }));
    EXPECT_EQ(failures, 0);
}

class LinkNoticeTest : public ::testing::Test {
protected:
    test::ScriptedPanelModel scripted;
    MenuBarContentView view{*scripted.model};

    void SetUp() override {
        view.resize(view.sizeHint());
        view.show();
    }
    LinkNotice* notice() const { return view.findChild<LinkNotice*>(); }
};

TEST_F(LinkNoticeTest, AFailedLinkIsReportedAboveTheFooterAndItsAddressCanBeCopied) {
    ASSERT_NE(notice(), nullptr);
    EXPECT_FALSE(notice()->isVisible());

    // xdg-open as the program finds it on PATH, failing as it does with no browser.
    test::TempFolder folder;
    fakeOpener(folder.path(), 3, "xdg-open");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folder.path().string()) + ':' + path);
    const QUrl dashboard(QStringLiteral("https://cursor.com/dashboard?tab=usage"));
    LinkNotice::openFrom(view.footer()->reportBugButton(), dashboard);
    const bool shown = waitUntil([&] { return notice()->isVisible(); });
    qputenv("PATH", path);
    ASSERT_TRUE(shown);

    EXPECT_EQ(notice()->url(), dashboard);
    const QRect placed = notice()->geometry();
    EXPECT_TRUE(view.rect().contains(placed));
    EXPECT_LE(placed.bottom(), view.footer()->geometry().top());

    click(notice()->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dashboard.toString(QUrl::FullyEncoded));
    EXPECT_EQ(notice()->copyButton()->text(), QString::fromUtf8(LinkNotice::copiedText));

    click(notice()->dismissButton());
    EXPECT_FALSE(notice()->isVisible());

    // A second failure offers the copy again.
    LinkNotice::showIn(view.footer(), dashboard);
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(notice()->copyButton()->text(), QString::fromUtf8(LinkNotice::copyText));
}

}  // namespace
}  // namespace tallyglass
