/*
 * Lets the operator choose between the shipped receipt template and a file of their own, and
 * reports whether that file can be used. Loading and both buttons go through show_value, which
 * stores the value, updates the read-only field and runs check. Saving hands on the stored value,
 * not the text of the field.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <exception>

#include "host/receipt/template_check.h"
#include "host/settings/settings_groups.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

constexpr const char* kShipped = "程式附的範本";

}  // namespace

TemplateGroup::TemplateGroup(const SettingsContext& context) : SettingsGroup("收據範本", context) {
    setObjectName("收據範本");
    auto* grid = new QGridLayout(this);
    shown_ = new QLineEdit(this);
    shown_->setObjectName("範本");
    shown_->setAccessibleName("收據範本");
    shown_->setReadOnly(true);
    shown_->setMinimumWidth(280);
    grid->addWidget(shown_, 0, 0);
    auto* pick = new QPushButton("選擇範本…", this);
    pick->setObjectName("範本_選擇");
    auto* shipped = new QPushButton("用程式附的範本", this);
    shipped->setObjectName("範本_程式附的");
    grid->addWidget(pick, 0, 1);
    grid->addWidget(shipped, 0, 2);
    problem_ = make_problem_label(this, "範本_說明");
    grid->addWidget(problem_, 1, 0, 1, 3);

    connect(pick, &QPushButton::clicked, this, [this] {
        const fs::path chosen = this->context().chooser->word_template(this);
        if (!chosen.empty()) {
            // The picked path itself becomes the value; unlike a stamp picture, the template is
            // not copied, so the file has to stay where it is.
            show_value(chosen.string());
        }
    });
    connect(shipped, &QPushButton::clicked, this, [this] { show_value(""); });
}

void TemplateGroup::show_values(const SettingsValues& values) {
    show_value(values.template_path);
}

void TemplateGroup::show_value(const std::string& value) {
    value_ = value;
    shown_->setText(value_.empty() ? kShipped : QString::fromStdString(value_));
    check();
}

bool TemplateGroup::check() {
    if (value_.empty()) {
        show_problem(problem_, "");
        return true;
    }
    // The field shows the value as stored, while the check works on the resolved path.
    const fs::path file = resolve_setting_path(this->context().settings_file, value_);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        show_problem(problem_, "找不到範本檔：" + QString::fromStdString(file.string()));
        return false;
    }
    std::vector<std::string> missing;
    try {
        // A file that is no Word document makes this throw; caught here, the failure becomes a
        // reason beside the field and blocks saving.
        missing = missing_placeholders(file);
    } catch (const std::exception& failure) {
        show_problem(problem_, QString("這個檔案無法當作 Word 範本開啟（") + failure.what() + "）");
        return false;
    }
    QStringList names;
    for (const std::string& placeholder : missing) {
        names << QString::fromStdString(placeholder) +
                     (is_optional_placeholder(placeholder) ? "（選用）" : "");
    }
    // Without {{賣方電話}} and {{負責人章}} the remark ends in both names joined by "、". The result is
    // still true, so saving goes ahead; with nothing missing, the empty text clears an earlier
    // remark.
    show_problem(problem_,
                 names.isEmpty() ? QString()
                                 : "範本缺少這些欄位，收據上不會有它們的內容：" + names.join("、"),
                 /*note=*/true);
    return true;
}

void TemplateGroup::take_values(SettingsValues& values) {
    values.template_path = value_;
}

}  // namespace kestrune::receipt
