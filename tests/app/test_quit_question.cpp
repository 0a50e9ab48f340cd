// The quit confirmation as the user meets it on a real X server: its title
// and its texts each on as few lines as they fit, and its answer.
#include "test_views_harness.h"

#include "app/ModalQuestion.h"
#include "settings/Copy.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

struct Seen
{
    QString windowTitle;
    // Each text's label: its text, its height in lines and whether it shows whole.
    QList<std::tuple<QString, int, bool>> labels;
    int width = 0;
};

// Asks, looks at the box once it is shown and answers with the button of that index.
bool askAndAnswer(const QString &title, const QString &text, int answer, Seen &seen)
{
    QTimer::singleShot(0, [&] {
        QWidget *modal = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                modal = QApplication::activeModalWidget();
                return modal && modal->isVisible();
            },
            10000));
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        seen.windowTitle = box->windowTitle();
        seen.width = box->width();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            const int lines = int(label->contentsRect().height() / label->fontMetrics().lineSpacing());
            const bool whole = label->heightForWidth(label->width()) <= label->height()
                || (!label->wordWrap() && label->sizeHint().width() <= label->width());
            seen.labels.append({label->text(), lines, whole});
        }
        box->buttons().at(answer)->click();
    });
    return ModalQuestion::ask(title, text, Copy::quit, Copy::keepDownloading);
}

} // namespace

TEST(QuitQuestion, FitsItsTextsAndTellsTheAnswer)
{
    viewsApp();
    const QString longText = QString(u"結束後，進行中的下載會停止。"_s).repeated(6);
    const struct
    {
        const char *what;
        QString title;
        QString text;
        int textLines;
    } cases[] = {
        {"the quit confirmation", Copy::quitConfirmTitle, Copy::quitConfirmBody, 1},
        {"a text longer than the box may grow", Copy::quitConfirmTitle, longText, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        EXPECT_TRUE(askAndAnswer(c.title, c.text, 0, seen)) << "the first button quits";
        EXPECT_EQ(seen.windowTitle, Copy::appName);
        ASSERT_EQ(seen.labels.size(), 2);
        for (const auto &[text, lines, whole] : seen.labels) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(whole);
            if (text == c.title)
                EXPECT_EQ(lines, 1);
            else if (c.textLines == 1)
                EXPECT_EQ(lines, 1) << "「下載會停止。」 is not broken across lines";
            else
                EXPECT_GE(lines, 2) << "a long text still wraps";
        }
        EXPECT_LT(seen.width, 800) << "and the box stays a dialog's width";
    }
    Seen seen;
    EXPECT_FALSE(askAndAnswer(Copy::quitConfirmTitle, Copy::quitConfirmBody, 1, seen)) << "keep downloading";
}
