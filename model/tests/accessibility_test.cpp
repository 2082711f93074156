// What a screen reader hears: every input, button and value of the receipt window has a name
// (Qt's accessibility interface, which AT-SPI carries to the reader), the name of what the
// operator sees beside it, and no two inputs share one.
#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <set>

#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

QString spoken_name(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

class ScreenReader : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
};

TEST_F(ScreenReader, EveryInputAndButtonHasANameOfItsOwn) {
    std::set<QString> names;
    std::vector<QWidget*> controls;
    for (QLineEdit* field : window->app->findChildren<QLineEdit*>()) {
        controls.push_back(field);
    }
    for (QAbstractButton* button : window->app->findChildren<QAbstractButton*>()) {
        controls.push_back(button);
    }
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(window->app)) {
            continue;
        }
        const QString name = spoken_name(control);
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_EQ(name, name.trimmed()) << "padding in the name: " << name.toStdString();
        EXPECT_FALSE(name.contains(QChar(0x3000))) << name.toStdString();
        EXPECT_TRUE(names.insert(name).second) << "two controls named " << name.toStdString();
    }
    EXPECT_GE(names.size(), 7u * 3 + 2);  // the item cells and the buyer's two fields at least
}

TEST_F(ScreenReader, NamesSayWhatTheOperatorSees) {
    const struct {
        const char* object;
        const char* name;
    } expected[] = {
        {"買受人", "買受人"},
        {"統一編號", "統一編號"},
        {"商品名稱1", "第1列 商品名稱"},
        {"商品單價7", "第7列 商品單價"},
        {"商品總額3", "第3列 商品總額"},
        {"資料夾", "開啟收據資料夾"},
        {"日曆", "選擇收據日期"},
        {"問號", "說明"},
        {"輸出單據", "輸出單據"},
        {"日期", "日期"},
        {"免用統一發票章", "免用統一發票章"},
        {"負責人章", "負責人章"},
        {"mylabel_time", "總額"},
    };
    for (const auto& control : expected) {
        SCOPED_TRACE(control.object);
        QWidget* widget = find(control.object);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(spoken_name(widget).toStdString(), control.name);
    }
}

}  // namespace
}  // namespace kestrune::window::testing
