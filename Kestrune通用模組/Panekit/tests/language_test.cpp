// Qt's own texts in Traditional Chinese: a standard message box and the file chooser, as the
// program's windows show them. A program of its own, as the translator is global.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Panekit/language.h"
#include "common/testing/qt_application.h"

namespace panekit {
namespace {

class QtLanguage : public ::testing::Test {
  protected:
    bool application_ready = (kestrune::testing::qt_application(), true);
    // Initialised after the application because of the declaration order. An empty text means the
    // translation is in use; otherwise it is printed as the reason the test stops.
    QString problem = use_traditional_chinese_for_qt();
};

TEST_F(QtLanguage, StandardButtonsSpeakTraditionalChinese) {
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The fixture has already made the first call, so this one covers repeated use in one process.
    EXPECT_TRUE(use_traditional_chinese_for_qt().isEmpty()) << "a second call answers the same";

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char* english;
        QString chinese;
    } buttons[] = {{QMessageBox::Yes, "&Yes", "是"},
                   {QMessageBox::No, "&No", "否"},
                   {QMessageBox::Cancel, "Cancel", "取消"}};
    for (const auto& expected : buttons) {
        const QString text = box.button(expected.button)->text();
        SCOPED_TRACE(expected.english);
        // Tests for containment because a translated button text may also carry a shortcut marker,
        // as in "是(&Y)".
        EXPECT_TRUE(text.contains(expected.chinese)) << text.toStdString();
    }
}

TEST_F(QtLanguage, TheFileChooserSpeaksTraditionalChinese) {
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    QFileDialog chooser;
    // Qt's own dialog is built from child widgets that can be searched; a native chooser would not
    // offer its labels this way.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : chooser.findChildren<QLabel*>()) {
        // Strips the shortcut marker, which could otherwise split a phrase such as "File &name"
        // and hide an untranslated label from the checks below.
        labels << QString(label->text()).remove('&');
    }
    const QString all = labels.join('|');
    EXPECT_FALSE(all.contains("Look in")) << all.toStdString();
    EXPECT_FALSE(all.contains("File name")) << all.toStdString();
    const auto* box = chooser.findChild<QDialogButtonBox*>();
    // ASSERT rather than EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->button(QDialogButtonBox::Cancel)->text().contains("取消"));
}

}  // namespace
}  // namespace panekit
