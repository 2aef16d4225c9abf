// The main window typed into through a real input method: keys go through
// the X server (XTest) to Qt's IBus client and on to Mozc in hiragana mode,
// as on a Japanese desktop. input_method_test.sh starts IBus and runs this
// as an unprivileged user (Mozc refuses to run as root).
#include "window_support.h"
#include "fake_keyboard.h"

#include <dentaku/exceptions.h>

#include "shell/app_text.h"

#include <QInputMethod>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class InputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyboard.IsOpen());
        Form1 = form = new TForm1;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, slack::kWindowSystem));
        edit = form->Edit1;
        ASSERT_TRUE(edit->hasFocus());
        // The input method is up and composing in hiragana before anything
        // is checked: one kana typed and cancelled. Until the input method's
        // client in Qt has connected, keys reach the box as they are.
        bool composing = false;
        for (int attempt = 0; attempt < 20 && !composing; ++attempt) {
            edit->clear();
            Keys("a");
            composing = QTest::qWaitFor([&] { return Preedit() == QStringLiteral("あ"); }, 1000);
        }
        ASSERT_TRUE(composing) << "Mozc composed no hiragana; the box holds \"" << edit->text().toStdString()
                               << "\", the composition \"" << Preedit().toStdString() << "\"";
        Keys("Escape");
        ASSERT_TRUE(WaitForPreedit(QString()));
        ASSERT_EQ(edit->text(), "");
    }
    void TearDown() override {
        delete form;
        Form1 = nullptr;
    }

    // X key names, each pressed and released, with a moment between them
    // as a typist leaves.
    void Keys(std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            keyboard.Press(key);
            keyboard.Release(key);
            QTest::qWait(40);
        }
    }
    void Keys(const char* key) { Keys({key}); }
    void Romaji(const std::string& letters) {
        for (const char letter : letters) {
            const char key[2] = {letter, '\0'};
            Keys(key);
        }
    }
    QString Preedit() const { return edit->Model().Preedit(); }
    bool WaitForPreedit(const QString& text) {
        return QTest::qWaitFor([&] { return Preedit() == text; }, slack::kInputMethod);
    }
    // A kana composed and cancelled: the input method answers keys in turn,
    // so once it has answered these, whatever it sent for the keys before
    // has come.
    void RoundTrip() {
        Keys("a");
        ASSERT_TRUE(WaitForPreedit(QStringLiteral("あ"))) << "the input method did not answer";
        Keys("Escape");
        ASSERT_TRUE(WaitForPreedit(QString())) << "the input method did not answer";
    }
    QImage Shot() const { return edit->grab().toImage(); }
    // The caret as the input method is told of it, on the screen.
    QRect ReportedCaret() const {
        const QRect inWindow = QGuiApplication::inputMethod()->cursorRectangle().toRect();
        return QRect(form->mapToGlobal(inWindow.topLeft()), inWindow.size());
    }
    QRect BoxOnScreen() const { return QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()); }
    // Saved where DENTAKU_TEST_SHOTS names a folder, for a person to look at.
    static void Keep(const QImage& image, const char* name) {
        if (const char* folder = std::getenv("DENTAKU_TEST_SHOTS"))
            image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }

    FakeKeyboard keyboard;
    TForm1* form = nullptr;
    TEdit* edit = nullptr;
    BoxCatcher boxes;
};

// "dentakukeisankinyuuryoku": fifteen kana, wider than the box from the tenth.
const QString kKana = QStringLiteral("でんたくけいさんきにゅうりょく");

TEST_F(InputMethod, ALongCompositionKeepsItsCaretInViewAndEnterCommitsItOnce) {
    Romaji("dentakukeisanki");
    ASSERT_TRUE(WaitForPreedit(kKana.left(9)));
    const QImage nine = Shot();
    EXPECT_TRUE(BoxOnScreen().contains(ReportedCaret())) << "at 9 kana the input method is told of a caret outside the box";
    Romaji("nyuuryoku");
    ASSERT_TRUE(WaitForPreedit(kKana));
    const QImage fifteen = Shot();
    Keep(nine, "composition-9");
    Keep(fifteen, "composition-15");
    EXPECT_NE(nine, fifteen) << "the box shows the same as the composition grows";
    EXPECT_TRUE(edit->contentsRect().contains(edit->CursorRect())) << "the caret is drawn outside the box";
    EXPECT_TRUE(BoxOnScreen().contains(ReportedCaret()))
        << "the input method is told of a caret outside the box, at x " << ReportedCaret().x();
    EXPECT_EQ(edit->text(), "") << "a composition is not yet the entry's text";

    Keys("Return");
    ASSERT_TRUE(WaitForPreedit(QString()));
    RoundTrip();  // a commit sent twice would have come by now
    EXPECT_EQ(edit->text(), kKana) << "committed once, as it was composed";
    EXPECT_EQ(QApplication::focusWidget(), edit) << "Enter that commits keeps the focus";
    EXPECT_EQ(Bits(TForm1Probe::Accumulator(*form)), Bits(0.0)) << "Enter pressed a button";
    EXPECT_EQ(Bits(TForm1Probe::PendingOp(*form)), Bits(0.0)) << "Enter pressed a button";
    EXPECT_TRUE(edit->contentsRect().contains(edit->CursorRect()));
}

TEST_F(InputMethod, EscCancelsTheComposition) {
    edit->setText(QStringLiteral("7"));
    edit->end(false);
    Romaji("keisanki");
    ASSERT_TRUE(WaitForPreedit(QStringLiteral("けいさんき")));
    Keys("Escape");
    EXPECT_TRUE(WaitForPreedit(QString())) << "Esc left \"" << Preedit().toStdString() << "\"";
    RoundTrip();  // a commit of the composition would have come by now
    EXPECT_EQ(edit->text(), "7") << "nothing of the composition is committed";
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(InputMethod, DigitsTypedInHiraganaModeAreFullWidthAndThePlusButtonQuotesThem) {
    Keys({"1", "2"});
    ASSERT_TRUE(WaitForPreedit(QStringLiteral("１２")));
    boxes.Expect();
    boxes.LookAtBoxes();
    QTest::mouseClick(form->Button1, Qt::LeftButton);  // the focus leaves the box: the composition is committed
    const std::vector<BoxRecord> shown = boxes.TakeBoxes();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].text.toStdString(), dentaku::app::WithClosingPoint(dentaku::NotAFloatMessage("１２")));
    EXPECT_EQ(edit->text(), QStringLiteral("１２"));
    Keep(shown[0].painted, "box-full-width-12");
}

} // namespace
