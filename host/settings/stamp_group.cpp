/*
 * Lets the operator choose the pictures of two stamps and shows why one cannot be used. A row
 * holds the value from the settings file and, apart from it, a picture picked but not yet copied.
 * Loading, picking and returning to the sample each change that state and then run check, which
 * reads the picture from disk and redraws the preview. Saving goes through take_value, then saved,
 * which tidies old copies.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "host/settings/settings_groups.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

QString qt_text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The picture at `path` if it is a PNG or JPEG that can be read; else the reason, for the operator.
struct ReadPicture {
    QImage image;
    QString problem;
};

// Fills one half of the result: an image with an empty problem, or a null image with a reason. The
// error_code overload makes a path that cannot be examined count as missing instead of throwing.
ReadPicture read_stamp_picture(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return {{}, "找不到圖片檔：" + qt_text(path)};
    }
    QImageReader reader(qt_text(path));
    // The reader looks into the file, so a BMP called 章.gif is refused, and so is plain text
    // called 章.png, for which format() is empty.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") {
        return {{}, "只能用 PNG 或 JPEG 圖片：" + qt_text(path.filename())};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {{}, "圖片無法讀取（" + reader.errorString() + "）：" + qt_text(path.filename())};
    }
    return {image, {}};
}

}  // namespace

// The row keeps a reference to the context, which must outlive it: the buttons, check and
// take_value use it later.
StampRow::StampRow(const SettingsContext& context, const QString& name, fs::path sample,
                   StampBox box)
    : context_(context), name_(name), sample_(std::move(sample)), box_(box) {
    setObjectName(name);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(name, this), 0, 0, Qt::AlignTop);
    preview_ = new QLabel(this);
    preview_->setObjectName(name + "_預覽");
    preview_->setAccessibleName(name + "預覽");
    preview_->setAlignment(Qt::AlignCenter);
    // The border takes one pixel on each side, hence the 2 added below: a box 2 inches wide at 96
    // dpi gives 192 + 2 = 194.
    preview_->setStyleSheet("QLabel { border: 1px dashed #565b5e; background: white; }");
    // The stamp's box on the receipt at the screen's resolution: its printed size.
    preview_->setFixedSize(static_cast<int>(std::lround(box_.width_in * logicalDpiX())) + 2,
                           static_cast<int>(std::lround(box_.height_in * logicalDpiY())) + 2);
    layout->addWidget(preview_, 0, 1);
    auto* buttons = new QVBoxLayout;
    auto* pick = new QPushButton("選擇圖片…", this);
    pick->setObjectName(name + "_選擇");
    auto* use_sample = new QPushButton("用範例章", this);
    use_sample->setObjectName(name + "_範例");
    // Both stamps have these buttons: a screen reader says whose.
    pick->setAccessibleName("選擇" + name + "圖片");
    use_sample->setAccessibleName(name + "用範例章");
    buttons->addWidget(pick);
    buttons->addWidget(use_sample);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2);
    problem_ = make_problem_label(this, name + "_說明");
    layout->addWidget(problem_, 1, 1, 1, 2);

    connect(pick, &QPushButton::clicked, this, [this] {
        const fs::path chosen = context_.chooser->picture(this);
        if (!chosen.empty()) {
            picked_ = chosen;
            check();
        }
    });
    connect(use_sample, &QPushButton::clicked, this, [this] {
        picked_.reset();
        value_.clear();
        check();
    });
}

// A pick not yet saved wins over the saved value, and an empty value stands for the sample.
fs::path StampRow::shown_picture() const {
    if (picked_) {
        return *picked_;
    }
    return value_.empty() ? sample_ : resolve_setting_path(context_.settings_file, value_);
}

void StampRow::show_value(const std::string& value) {
    value_ = value;
    picked_.reset();
    check();
}

bool StampRow::check() {
    const fs::path picture = shown_picture();
    const ReadPicture read = read_stamp_picture(picture);
    preview_->setToolTip(qt_text(picture));
    if (read.image.isNull()) {
        preview_->setPixmap({});
        preview_->setText("（沒有圖片）");
    } else {
        // In the screen's own pixels, so the stamp is as sharp at 2x as the picture allows.
        const QSize inside = preview_->size() - QSize(2, 2);
        const qreal ratio = preview_->devicePixelRatioF();
        // With a 192 by 96 box at ratio 2, a 400 by 100 picture is fitted into 384 by 192 and
        // becomes 384 by 96; the ratio set next makes the label show it as 192 by 48.
        QPixmap pixmap = QPixmap::fromImage(
            read.image.scaled(inside * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        preview_->setPixmap(pixmap);
    }
    show_problem(problem_, read.problem);
    return read.problem.isEmpty();
}

std::string StampRow::take_value() {
    if (picked_) {
        // Should the copy throw, picked_ stays set for another try. After success the reset keeps
        // a second call from copying again.
        value_ = keep_picture_copy(context_.settings_file, *picked_, name_.toStdString());
        picked_.reset();
    }
    return value_;
}

void StampRow::saved(const std::string& value) {
    remove_picture_copies(context_.settings_file, name_.toStdString(), value);
}

StampGroup::StampGroup(const SettingsContext& context) : SettingsGroup("印章", context) {
    setObjectName("印章");
    auto* layout = new QHBoxLayout(this);
    const ReceiptSettings samples = default_settings(context.resource_folder);
    exempt_ =
        new StampRow(context, "免用統一發票章", samples.exempt_stamp_picture, kExemptStampBox);
    owner_ = new StampRow(context, "負責人章", samples.owner_seal_picture, kOwnerSealBox);
    layout->addWidget(exempt_);
    layout->addWidget(owner_);
    layout->addStretch();
}

void StampGroup::show_values(const SettingsValues& values) {
    exempt_->show_value(values.exempt_stamp);
    owner_->show_value(values.owner_seal);
}

bool StampGroup::check() {
    // Both rows are checked before the results are joined; a direct && could skip the second and
    // leave its reason and preview stale.
    const bool exempt = exempt_->check();
    const bool owner = owner_->check();
    return exempt && owner;
}

void StampGroup::take_values(SettingsValues& values) {
    values.exempt_stamp = exempt_->take_value();
    values.owner_seal = owner_->take_value();
}

void StampGroup::saved(const SettingsValues& values) {
    exempt_->saved(values.exempt_stamp);
    owner_->saved(values.owner_seal);
}

}  // namespace kestrune::receipt
